#include "requests/signed_files.h"

#include <cstddef>
#include <string_view>
#include <memory>
#include <optional>
#include <utility>

#include "config/run_files.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "text/base64.h"

namespace requests {
namespace {

/// Writes one signed output file; the error line names the id, not the path.
common::Status writeSignedFile(const std::string& path, std::string_view content,
                               const std::string& messageID, logging::LineLogger& detailedLogger) {
  common::Status written = platform::writeFile(path, content, config::kSignedFileMode);
  if (!written.ok())
    detailedLogger.log("Error writing signed file for message ID " + messageID + ": " +
                       written.message());
  return written;
}

/// The list's text elements, each in its own file.
void saveListSignatures(const json::Array& list, const std::string& directory,
                        const std::string& messageID, const std::string& fileName,
                        const std::string& extension, logging::LineLogger& detailedLogger,
                        SavedFiles& saved) {
  for (std::size_t index = 0; index < list.size(); ++index) {
    if (!list[index].isString()) continue;  // skipped, but its index is used up
    const std::string name = (index == 0 && !fileName.empty())
                                 ? fileName
                                 : messageID + "-" + std::to_string(index) + extension;
    const std::string path = platform::joinPath(directory, name);
    if (writeSignedFile(path, list[index].asString(), messageID, detailedLogger).ok()) {
      detailedLogger.log("Saved signed file: " + path);
      saved.paths.push_back(path);
    } else {
      ++saved.unwritten;
    }
  }
}

/// A discarding sink: decoding goes on only to find out whether the text is base64.
class NoSink : public common::ByteSink {
 public:
  common::Status write(std::string_view) override { return common::Status::Ok(); }
};

void logSaved(const std::string& path, std::uint64_t bytes, logging::LineLogger& detailedLogger) {
  detailedLogger.log("\u2705 Saved signed file: " + path + " (" + std::to_string(bytes) + " bytes)");
}

/// A pdf or xml signature: decoded straight into its file, a megabyte at a
/// time, so that no decoded copy of it is ever held whole. A text that is not
/// base64 is saved as it is. False when the file could not be written.
bool saveDecodedSignature(const std::string& signature, const std::string& path, const std::string& messageID,
                          logging::LineLogger& detailedLogger) {
  common::Result<std::unique_ptr<platform::OutputFile>> file =
      platform::OutputFile::create(path, config::kSignedFileMode);
  std::optional<common::Error> writeError;
  text::Base64Outcome outcome;
  if (file.ok()) {
    outcome = text::decodeBase64To(signature, *file.value());
    writeError = outcome.writeError;
    file.value()->close();
  } else {
    writeError = file.error();
  }
  if (writeError && !outcome.decodeError) {
    // Whether the text was base64 decides what to report, as if it had been
    // decoded before anything was written.
    NoSink nothing;
    outcome = text::decodeBase64To(signature, nothing);
  }
  if (outcome.decodeError) {
    detailedLogger.log("Error decoding signature for message ID " + messageID + ": " +
                       outcome.decodeError->message);
    if (!writeSignedFile(path, signature, messageID, detailedLogger).ok()) return false;
    logSaved(path, signature.size(), detailedLogger);
    return true;
  }
  if (writeError) {
    detailedLogger.log("Error writing signed file for message ID " + messageID + ": " + writeError->message);
    return false;
  }
  logSaved(path, outcome.bytes, detailedLogger);
  return true;
}

/// The one signature in its file.
void saveSingleSignature(const std::string& signature, const std::string& reqType,
                         const std::string& directory, const std::string& messageID,
                         const std::string& fileName, logging::LineLogger& detailedLogger, SavedFiles& saved) {
  const std::string name = fileName.empty() ? messageID + config::signatureExtension(reqType) : fileName;
  const std::string path = platform::joinPath(directory, name);
  bool written = false;
  if (reqType == "pdf" || reqType == "xml") {
    written = saveDecodedSignature(signature, path, messageID, detailedLogger);
  } else if (writeSignedFile(path, signature, messageID, detailedLogger).ok()) {
    logSaved(path, signature.size(), detailedLogger);
    written = true;
  }
  if (written) {
    saved.paths.push_back(path);
  } else {
    ++saved.unwritten;
  }
}

}  // namespace

SavedFiles saveSignedFiles(const json::MaybeObject& response, const std::string& command,
                           const std::string& reqType, const std::string& messageID,
                           const std::string& fileName, const std::string& directory,
                           logging::LineLogger& detailedLogger) {
  SavedFiles saved;
  if (!response) return saved;

  auto list = response->find("listOfSignatures");
  if (list != response->end() && list->second.isArray())
    saveListSignatures(list->second.asArray(), directory, messageID, fileName,
                       config::getSignedFileExtension(command), detailedLogger, saved);

  const std::string* signature = json::stringMember(response, "signature");
  if (signature != nullptr && !signature->empty() && command == "sign")
    saveSingleSignature(*signature, reqType, directory, messageID, fileName, detailedLogger, saved);
  return saved;
}

}  // namespace requests
