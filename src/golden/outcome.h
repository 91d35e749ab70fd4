// What the golden-file step did with one answer, as a value: the exchange
// hands it to the judge, and the HTML report shows its side-by-side rows.
#pragma once

#include <string>
#include <vector>

#include "golden/side_by_side.h"

namespace golden {

/// What the golden-file step did with an answer.
struct GoldenOutcome {
  enum class Result {
    kUpdated,     ///< Update mode recorded the answer.
    kNotWritten,  ///< Update mode could not (`problem`: the error output's line).
    kMatches,     ///< Golden test mode: the answer is the golden file, byte for byte.
    kNotFound,    ///< Golden test mode: no golden file could be read (`problem`: the detailed log's entry).
    kDiffers,     ///< Golden test mode: it differs (`problem`: the detailed log's entry).
  };
  Result result = Result::kNotFound;
  std::string path;     ///< The golden file's path.
  std::string problem;  ///< kNotWritten, kNotFound, kDiffers: as above.
  /// kNotFound, kDiffers: where the response was kept beside the golden file.
  std::string receivedPath;
  /// kNotFound, kDiffers: why the response could not be kept there ("": it was).
  std::string notKept;
  /// kDiffers, when rows were asked for: the golden file (left) against the
  /// response (right), bounded by the limits asked with.
  std::vector<DiffRow> sideBySide;
  bool sideBySideCut = false;  ///< Rows were left out for those limits.
};

}  // namespace golden
