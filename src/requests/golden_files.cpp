#include "requests/golden_files.h"

#include <cstddef>
#include <memory>

#include "config/settings.h"
#include "json/writer.h"
#include "platform/files.h"
#include "platform/paths.h"

namespace requests {
namespace {

/// Read and write for everyone, before the file-creation mask.
constexpr unsigned kGoldenFileMode = 0666;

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

}  // namespace

std::string goldenFileName(const std::string& messageID) { return messageID + ".golden"; }

std::string goldenFilePath(const std::string& messageID) {
  return platform::joinPath(config::GoldenFilesDir, goldenFileName(messageID));
}

bool updateGoldenFile(const json::MaybeObject& response, const std::string& messageID,
                      logging::LineLogger& syntheticLogger) {
  const std::string path = goldenFilePath(messageID);
  std::unique_ptr<platform::ReplaceError> failure;
  {
    const std::string form = buildGoldenForm(response);
    failure = platform::replaceFileAtomically(path, form, kGoldenFileMode);
  }
  if (failure) {
    const char* what = failure->stage == platform::ReplaceError::Stage::kCreate
                           ? "Error creating golden file "
                           : "Error writing to golden file ";
    logging::errorLogger().log(what + path + ": " + failure->message);
    return false;
  }
  syntheticLogger.log("ID: " + messageID + ", Golden file updated: " + goldenFileName(messageID));
  return true;
}

bool testGoldenFile(const json::MaybeObject& response, const std::string& messageID,
                    const std::string& command, logging::LineLogger& syntheticLogger) {
  common::Result<std::string> golden = platform::readFile(goldenFilePath(messageID));
  if (!golden.ok()) {
    syntheticLogger.log("ID: " + messageID + ", Golden file not found: " +
                        goldenFileName(messageID));
    return false;
  }
  const bool same = golden.value() == buildGoldenForm(response);
  syntheticLogger.log("ID: " + messageID + (same ? ", Status: Success" : ", Status: Failure") +
                      ", Command: " + command);
  return same;
}

}  // namespace requests
