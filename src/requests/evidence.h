// What a failed test leaves for a person to look at in the HTML report: the
// request and the response as excerpts, the golden file and the response
// side by side when they differ, and the files the test wrote. Gathered only
// when the run asks for it, and bounded, so that a response of tens of
// megabytes costs the report no more than a small one.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "requests/golden_diff.h"

namespace requests {

/// Bytes of one string of a request or response shown whole; a longer one
/// is cut, with its size shown.
inline constexpr std::size_t kEvidenceLongestString = 2048;
/// Bytes of evidence one test keeps at most, all pieces together: the
/// golden diff's rows up to half of it, the response up to three eighths,
/// the request up to one eighth (line numbers and the markers of cuts aside).
inline constexpr std::size_t kEvidenceSize = 256 * 1024;
inline constexpr std::size_t kEvidenceDiffSize = kEvidenceSize / 2;
inline constexpr std::size_t kEvidenceResponseSize = kEvidenceSize / 8 * 3;
inline constexpr std::size_t kEvidenceRequestSize = kEvidenceSize / 8;

struct Evidence {
  /// The request in the excerpt form; its catalogue text, cut, when it is not JSON.
  std::string request;
  std::optional<std::string> response;  ///< The response, volatile keys removed (absent: none came).
  std::vector<DiffRow> goldenDiff;      ///< Golden file (left) against the response (right).
  std::string goldenFile;               ///< Golden kinds: the golden file's path.
  std::string receivedFile;             ///< kGoldenDiffers: the ".received" file's path.
  std::vector<std::string> signedFiles; ///< Paths of the signed output files saved.
  bool cut = false;                     ///< Something was left out for kEvidenceSize.
};

}  // namespace requests
