#include "requests/golden_files.h"

#include <cstddef>
#include <memory>

#include "config/run_files.h"
#include "json/writer.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "requests/golden_comparison.h"

namespace requests {
namespace {

constexpr std::size_t kPunctuation = 8;  // quotes, ", ", ": ", line feed

// Declared ahead because this function and objectSizeHint call each other, one level deeper for
// each nested value.
std::size_t valueSizeHint(const json::Value& value, std::size_t depth);

/// Room for the golden form of an object nested `depth` levels deep: its
/// texts and number digits, plus quotes, indentation and punctuation. Escapes
/// may make the form longer; the hint only spares the buffer repeated growth.
std::size_t objectSizeHint(const json::Object& object, std::size_t depth) {
  // For an object {"id":"ab"} at depth 0 this starts at 8; the member adds 2 for indentation, 2
  // for the key, 8 for punctuation and 10 for the value, so the hint is 30.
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
      // Elements have no key, so only indentation is added here; punctuation comes from each
      // element's own hint.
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
  // An absent response is still rendered below, so the optional is dereferenced for the hint only
  // after this check.
  form.reserve(response ? objectSizeHint(*response, 0) : kPunctuation);
  json::appendGoldenForm(form, response);
  return form;
}

/// Removes the ".received" file a failed comparison left; it is never read,
/// and a test that now passes must not leave it behind.
void removeStaleReceived(const std::string& goldenPath) {
  (void)platform::removeFile(config::receivedFileName(goldenPath));
}

/// Writes the golden form of a response that did not pass beside its golden
/// file; a failure is said on the error output.
void keepReceived(const std::string& receivedPath, std::string_view form) {
  if (std::unique_ptr<platform::ReplaceError> failure =
          platform::replaceFileAtomically(receivedPath, form, config::kGoldenFileMode)) {
    logging::errorLogger().log("Error writing to golden file " + receivedPath + ": " + failure->message);
  }
}

}  // namespace

std::string goldenFilePath(const config::RunSettings& settings, const std::string& messageID) {
  return platform::joinPath(settings.goldenFilesDir, config::goldenFileName(messageID));
}

GoldenOutcome updateGoldenFile(const json::MaybeObject& response, const std::string& messageID,
                               const config::RunSettings& settings) {
  GoldenOutcome outcome;
  outcome.path = goldenFilePath(settings, messageID);
  std::unique_ptr<platform::ReplaceError> failure;
  {
    const std::string form = buildGoldenForm(response);
    failure = platform::replaceFileAtomically(outcome.path, form, config::kGoldenFileMode);
  }
  if (failure) {
    const char* what = failure->stage == platform::ReplaceError::Stage::kCreate
                           ? "Error creating golden file "
                           : "Error writing to golden file ";
    outcome.result = GoldenOutcome::Result::kNotWritten;
    outcome.problem = what + outcome.path + ": " + failure->message;
    logging::errorLogger().log(outcome.problem);
    return outcome;
  }
  removeStaleReceived(outcome.path);
  outcome.result = GoldenOutcome::Result::kUpdated;
  return outcome;
}

GoldenOutcome testGoldenFile(json::MaybeObject&& response, const std::string& messageID,
                             const config::RunSettings& settings, logging::LineLogger& detailedLogger,
                             Evidence* evidence) {
  GoldenOutcome outcome;
  outcome.path = goldenFilePath(settings, messageID);
  const std::string& path = outcome.path;
  const std::string received = config::receivedFileName(path);
  // A response of tens of megabytes, its golden form and the golden file
  // are never all held at once: the response goes once its form is built.
  const std::string form = buildGoldenForm(response);
  response.reset();
  if (evidence != nullptr) evidence->goldenFile = path;
  common::Result<std::string> golden = platform::readFile(path);
  if (!golden.ok()) {
    // The response is kept all the same, for -accept to record; the golden
    // directory is made for it when there is none yet.
    (void)platform::createDirectories(settings.goldenFilesDir, config::kDirectoryMode);
    keepReceived(received, form);
    std::string entry = notFoundEntry(messageID, path, received, golden.message());
    detailedLogger.log(entry);
    outcome.result = GoldenOutcome::Result::kNotFound;
    outcome.problem = std::move(entry);
    return outcome;
  }
  readCrLfAsLf(golden.value());
  if (golden.value() == form) {
    removeStaleReceived(path);
    outcome.result = GoldenOutcome::Result::kMatches;
    return outcome;
  }

  keepReceived(received, form);
  std::string entry = mismatchEntry(messageID, path, received, golden.value(), form);
  if (evidence != nullptr) {
    evidence->receivedFile = received;
    bool cut = false;
    evidence->goldenDiff =
        sideBySideDiff(golden.value(), form, 3, kEvidenceLongestString, kEvidenceDiffSize, cut);
    evidence->cut = evidence->cut || cut;
  }
  detailedLogger.log(entry);
  outcome.result = GoldenOutcome::Result::kDiffers;
  outcome.problem = std::move(entry);
  return outcome;
}

}  // namespace requests
