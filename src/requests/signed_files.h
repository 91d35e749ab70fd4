// Saving the signatures a response carries as signed output files.
#pragma once

#include <string>
#include <vector>

#include "json/value.h"
#include "logging/line_logger.h"

namespace requests {

/// Saves every text element of `listOfSignatures` and, for the command "sign",
/// a non-empty `signature` (base64-decoded for the types "pdf" and "xml") into
/// `outputDir` (`signedFilesDir` when empty), logging each file saved or
/// failed to `detailedLogger`. Never fails; never touches other logs.
/// Returns the paths of the files saved, in order.
std::vector<std::string> saveSignedFiles(const json::MaybeObject& response, const std::string& command,
                     const std::string& reqType, const std::string& messageID,
                     const std::string& fileName, const std::string& outputDir,
                     const std::string& signedFilesDir, logging::LineLogger& detailedLogger);

}  // namespace requests
