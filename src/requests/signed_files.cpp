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
bool saveSingleSignature(const std::string& signature, const std::string& reqType, const std::string& path,
                         const std::string& messageID, logging::LineLogger& detailedLogger) {
  if (reqType == "pdf" || reqType == "xml") return saveDecodedSignature(signature, path, messageID, detailedLogger);
  if (!writeSignedFile(path, signature, messageID, detailedLogger).ok()) return false;
  logSaved(path, signature.size(), detailedLogger);
  return true;
}

}  // namespace

std::vector<SignedOutput> signedOutputs(const json::MaybeObject& response, const std::string& command,
                                        const std::string& reqType, const std::string& messageID,
                                        const std::string& fileName, const std::string& directory) {
  std::vector<SignedOutput> outputs;
  if (!response) return outputs;
  auto list = response->find("listOfSignatures");
  if (list != response->end() && list->second.isArray()) {
    const json::Array& elements = list->second.asArray();
    const std::string extension = config::getSignedFileExtension(command);
    for (std::size_t index = 0; index < elements.size(); ++index) {
      if (!elements[index].isString()) continue;  // skipped, but its index is used up
      const std::string name =
          (index == 0 && !fileName.empty()) ? fileName : messageID + "-" + std::to_string(index) + extension;
      outputs.push_back({SignedOutput::Source::kList, index, platform::joinPath(directory, name),
                         &elements[index].asString()});
    }
  }
  const std::string* signature = json::stringMember(response, "signature");
  if (signature != nullptr && !signature->empty() && command == "sign") {
    const std::string name = fileName.empty() ? messageID + config::signatureExtension(reqType) : fileName;
    outputs.push_back({SignedOutput::Source::kSignature, 0, platform::joinPath(directory, name), signature});
  }
  return outputs;
}

SavedFiles saveSignedFiles(const json::MaybeObject& response, const std::string& command,
                           const std::string& reqType, const std::string& messageID,
                           const std::string& fileName, const std::string& directory,
                           logging::LineLogger& detailedLogger) {
  SavedFiles saved;
  for (const SignedOutput& output : signedOutputs(response, command, reqType, messageID, fileName, directory)) {
    bool written = false;
    if (output.source == SignedOutput::Source::kList) {
      written = writeSignedFile(output.path, *output.text, messageID, detailedLogger).ok();
      if (written) detailedLogger.log("Saved signed file: " + output.path);
    } else {
      written = saveSingleSignature(*output.text, reqType, output.path, messageID, detailedLogger);
    }
    if (written) {
      saved.paths.push_back(output.path);
    } else {
      ++saved.unwritten;
    }
  }
  return saved;
}

}  // namespace requests
