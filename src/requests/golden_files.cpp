#include "requests/golden_files.h"

#include <cstddef>
#include <memory>

#include "config/run_files.h"
#include "json/writer.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "requests/golden_diff.h"

namespace requests {
namespace {

constexpr std::size_t kPunctuation = 8;  // quotes, ", ", ": ", line feed

std::size_t valueSizeHint(const json::Value& value, std::size_t depth);

/// Room for the golden form of an object nested `depth` levels deep: its
/// texts and number digits, plus quotes, indentation and punctuation. Escapes
/// may make the form longer; the hint only spares the buffer repeated growth.
std::size_t objectSizeHint(const json::Object& object, std::size_t depth) {
  std::size_t size = 2 * depth + kPunctuation;
  for (const auto& [key, member] : object)
    size += 2 * (depth + 1) + key.size() + kPunctuation + valueSizeHint(member, depth + 1);
  return size;
}

std::size_t valueSizeHint(const json::Value& value, std::size_t depth) {
  switch (value.kind()) {
    case json::Value::Kind::kString:
      return value.asString().size() + kPunctuation;
    case json::Value::Kind::kNumberText:
      return value.asNumberText().text.size() + kPunctuation;
    case json::Value::Kind::kArray: {
      std::size_t size = 2 * depth + kPunctuation;
      for (const json::Value& element : value.asArray())
        size += 2 * (depth + 1) + valueSizeHint(element, depth + 1);
      return size;
    }
    case json::Value::Kind::kObject:
      return objectSizeHint(value.asObject(), depth);
    default:
      return kPunctuation;  // null, true, false (doubles never come in responses)
  }
}

/// The golden form of `response`, built in one buffer reserved once.
std::string buildGoldenForm(const json::MaybeObject& response) {
  std::string form;
  form.reserve(response ? objectSizeHint(*response, 0) : kPunctuation);
  json::appendGoldenForm(form, response);
  return form;
}

/// Removes the ".received" file a failed comparison left; it is never read,
/// and a test that now passes must not leave it behind.
void removeStaleReceived(const std::string& goldenPath) {
  (void)platform::removeFile(config::receivedFileName(goldenPath));
}

}  // namespace

std::string goldenFilePath(const config::RunSettings& settings, const std::string& messageID) {
  return platform::joinPath(settings.goldenFilesDir, config::goldenFileName(messageID));
}

Verdict updateGoldenFile(const json::MaybeObject& response, const std::string& messageID,
                         const std::string& command, const config::RunSettings& settings) {
  Verdict verdict;
  verdict.id = messageID;
  verdict.command = command;
  verdict.goldenFileName = config::goldenFileName(messageID);
  const std::string path = goldenFilePath(settings, messageID);
  std::unique_ptr<platform::ReplaceError> failure;
  {
    const std::string form = buildGoldenForm(response);
    failure = platform::replaceFileAtomically(path, form, config::kGoldenFileMode);
  }
  if (failure) {
    const char* what = failure->stage == platform::ReplaceError::Stage::kCreate
                           ? "Error creating golden file "
                           : "Error writing to golden file ";
    const std::string line = what + path + ": " + failure->message;
    logging::errorLogger().log(line);
    verdict.kind = Verdict::Kind::kFailure;
    verdict.reason = line;
    verdict.detail = line;
    return verdict;
  }
  removeStaleReceived(path);
  verdict.kind = Verdict::Kind::kGoldenUpdated;
  return verdict;
}

Verdict testGoldenFile(const json::MaybeObject& response, const std::string& messageID,
                       const std::string& command, const config::RunSettings& settings,
                       logging::LineLogger& detailedLogger, Evidence* evidence) {
  Verdict verdict;
  verdict.id = messageID;
  verdict.command = command;
  verdict.goldenFileName = config::goldenFileName(messageID);
  const std::string path = goldenFilePath(settings, messageID);
  common::Result<std::string> golden = platform::readFile(path);
  if (evidence != nullptr) evidence->goldenFile = path;
  if (!golden.ok()) {
    verdict.kind = Verdict::Kind::kGoldenNotFound;
    verdict.reason = "Golden file not found: " + path;
    verdict.detail = golden.message();
    return verdict;
  }
  const std::string form = buildGoldenForm(response);
  if (golden.value() == form) {
    removeStaleReceived(path);
    verdict.kind = Verdict::Kind::kSuccess;
    return verdict;
  }

  const std::string received = config::receivedFileName(path);
  if (std::unique_ptr<platform::ReplaceError> failure =
          platform::replaceFileAtomically(received, form, config::kGoldenFileMode)) {
    logging::errorLogger().log("Error writing to golden file " + received + ": " + failure->message);
  }
  std::string entry = "Golden file mismatch for message ID " + messageID + ": " + path +
                      " differs from the response, first difference at line " +
                      std::to_string(firstDifferenceLine(golden.value(), form)) + ":\n";
  entry += unifiedDiff(golden.value(), form, path, received);
  if (evidence != nullptr) {
    evidence->receivedFile = received;
    bool cut = false;
    evidence->goldenDiff =
        sideBySideDiff(golden.value(), form, 3, kEvidenceLongestString, kEvidenceDiffSize, cut);
    evidence->cut = evidence->cut || cut;
  }
  detailedLogger.log(entry);
  verdict.kind = Verdict::Kind::kGoldenDiffers;
  verdict.reason = "Golden file differs: " + received;
  verdict.detail = std::move(entry);
  return verdict;
}

}  // namespace requests
