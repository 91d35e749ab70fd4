#include "requests/signed_files.h"

#include <cstddef>
#include <string_view>
#include <utility>

#include "config/run_files.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "requests/base64.h"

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

void saveListSignatures(const json::Array& list, const std::string& directory,
                        const std::string& messageID, const std::string& fileName,
                        const std::string& extension, logging::LineLogger& detailedLogger) {
  for (std::size_t index = 0; index < list.size(); ++index) {
    if (!list[index].isString()) continue;  // skipped, but its index is used up
    const std::string name = (index == 0 && !fileName.empty())
                                 ? fileName
                                 : messageID + "-" + std::to_string(index) + extension;
    const std::string path = platform::joinPath(directory, name);
    if (writeSignedFile(path, list[index].asString(), messageID, detailedLogger).ok())
      detailedLogger.log("Saved signed file: " + path);
  }
}

void saveSingleSignature(const std::string& signature, const std::string& reqType,
                         const std::string& directory, const std::string& messageID,
                         const std::string& fileName, logging::LineLogger& detailedLogger) {
  // The content is the text itself unless it is decoded; `decoded` holds the
  // decoded bytes only as long as they are needed.
  std::string_view content = signature;
  std::string decoded;
  if (reqType == "pdf" || reqType == "xml") {
    common::Result<std::string> result = decodeBase64(signature);
    if (result.ok()) {
      decoded = std::move(result).value();
      content = decoded;
    } else {
      detailedLogger.log("Error decoding signature for message ID " + messageID + ": " +
                         result.message());
    }
  }

  const std::string name = fileName.empty() ? messageID + config::signatureExtension(reqType) : fileName;
  const std::string path = platform::joinPath(directory, name);
  if (writeSignedFile(path, content, messageID, detailedLogger).ok())
    detailedLogger.log("\u2705 Saved signed file: " + path + " (" + std::to_string(content.size()) +
                       " bytes)");
}

}  // namespace

void saveSignedFiles(const json::MaybeObject& response, const std::string& command,
                     const std::string& reqType, const std::string& messageID,
                     const std::string& fileName, const std::string& outputDir,
                     const std::string& signedFilesDir, logging::LineLogger& detailedLogger) {
  if (!response) return;
  const std::string& directory = outputDir.empty() ? signedFilesDir : outputDir;

  auto list = response->find("listOfSignatures");
  if (list != response->end() && list->second.isArray())
    saveListSignatures(list->second.asArray(), directory, messageID, fileName,
                       config::getSignedFileExtension(command), detailedLogger);

  const std::string* signature = json::stringMember(response, "signature");
  if (signature != nullptr && !signature->empty() && command == "sign")
    saveSingleSignature(*signature, reqType, directory, messageID, fileName, detailedLogger);
}

}  // namespace requests
