// Saving the signatures a response carries as signed output files.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "json/value.h"
#include "logging/line_logger.h"

namespace requests {

/// One signed output of a response: which member holds it and the file it is saved in.
struct SignedOutput {
  enum class Source {
    kList,       ///< An element of `listOfSignatures` (its text saved unchanged).
    kSignature,  ///< The `signature` of a "sign" answer.
  };
  Source source = Source::kList;
  std::size_t index = 0;  ///< kList: its index in the list.
  std::string path;       ///< Where it is saved: the output directory joined with its name.
  const std::string* text = nullptr;  ///< The member's text, in the response.
};

/// The signed outputs of `response`, in the order they are saved: every text
/// element of `listOfSignatures`, then, for the command "sign", a non-empty
/// `signature`. The names as saveSignedFiles gives them. `text` points into
/// `response`, which must outlive the list.
std::vector<SignedOutput> signedOutputs(const json::MaybeObject& response, const std::string& command,
                                        const std::string& reqType, const std::string& messageID,
                                        const std::string& fileName, const std::string& outputDir);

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
