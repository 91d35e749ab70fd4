// Saving the signatures a response carries as signed output files.
#pragma once

#include <string>
#include <vector>

#include "json/value.h"
#include "logging/line_logger.h"

namespace requests {

/// What saving a response's signed files came to.
struct SavedFiles {
  std::vector<std::string> paths;  ///< The files saved, in order.
  /// How many could not be written (a failure of the harness, not of the test).
  int unwritten = 0;
};

/// Saves every text element of `listOfSignatures` and, for the command "sign",
/// a non-empty `signature` (base64-decoded for the types "pdf" and "xml") into
/// `outputDir` (the entry's directory, settled by the caller), logging each
/// file saved or failed to `detailedLogger`. Never fails; never touches other logs.
SavedFiles saveSignedFiles(const json::MaybeObject& response, const std::string& command,
                           const std::string& reqType, const std::string& messageID,
                           const std::string& fileName, const std::string& outputDir,
                           logging::LineLogger& detailedLogger);

}  // namespace requests
