// Saving the signatures a response carries as signed output files.
#pragma once

#include <string>

#include "json/value.h"
#include "logging/line_logger.h"

namespace requests {

/// Saves every text element of `listOfSignatures` and, for the command "sign",
/// a non-empty `signature` (base64-decoded for the types "pdf" and "xml") into
/// `outputDir` (the entry's directory, settled by the caller), logging each
/// file saved or failed to `detailedLogger`. Returns how many files could not
/// be written (a failure of the harness, not of the test); never touches other logs.
int saveSignedFiles(const json::MaybeObject& response, const std::string& command,
                    const std::string& reqType, const std::string& messageID,
                    const std::string& fileName, const std::string& outputDir,
                    logging::LineLogger& detailedLogger);

}  // namespace requests
