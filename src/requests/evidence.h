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

#include "golden/side_by_side.h"

namespace requests {

/// Bytes of one string of a request or response shown whole; a longer one
/// is cut, with its size shown.
inline constexpr std::size_t kEvidenceLongestString = 2048;
/// Bytes of evidence one test shows at most, all pieces together (line
/// numbers and the markers of cuts aside): the golden diff's rows up to
/// 128 KiB, the response up to 80 KiB, the request up to 32 KiB and the
/// verdict's detailed reason up to 16 KiB.
inline constexpr std::size_t kEvidenceSize = 256 * 1024;
inline constexpr std::size_t kEvidenceDiffSize = 128 * 1024;
inline constexpr std::size_t kEvidenceResponseSize = 80 * 1024;
inline constexpr std::size_t kEvidenceRequestSize = 32 * 1024;
inline constexpr std::size_t kEvidenceDetailSize = 16 * 1024;
static_assert(kEvidenceDiffSize + kEvidenceResponseSize + kEvidenceRequestSize + kEvidenceDetailSize ==
              kEvidenceSize);

struct Evidence {
  /// The request in the excerpt form; its catalogue text, cut, when it is not JSON.
  std::string request;
  std::optional<std::string> response;  ///< The response, volatile keys removed (absent: none came).
  std::vector<golden::DiffRow> goldenDiff;  ///< Golden file (left) against the response (right).
  std::string goldenFile;               ///< Golden kinds: the golden file's path.
  std::string receivedFile;             ///< kGoldenDiffers: the ".received" file's path.
  std::vector<std::string> signedFiles; ///< Paths of the signed output files saved.
  bool cut = false;                     ///< Something was left out for kEvidenceSize.
};

}  // namespace requests
