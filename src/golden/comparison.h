// Golden test mode: a response compared with its test's golden file, byte for
// byte. When they differ, or the golden file cannot be read, the response's
// golden form is kept beside it (".received", which -accept makes the golden
// file) and the detailed log shows why, with a readable diff.
#pragma once

#include <cstddef>
#include <string>

#include "config/response_paths.h"
#include "golden/outcome.h"
#include "json/value.h"
#include "logging/line_logger.h"

namespace golden {

/// How much of a mismatch the side-by-side rows show (side_by_side.h).
struct SideBySideLimits {
  std::size_t context = 3;   ///< Same lines around each change.
  std::size_t longestLine;   ///< Bytes of a line shown whole.
  std::size_t size;          ///< Bytes of row text at most.
};

/// Compares the golden form of `response` with the golden file of
/// `messageID` in `goldenDir`, byte for byte once each CR LF of the file is
/// read as LF (readCrLfAsLf): kMatches (a stale ".received" file removed);
/// or kNotFound or kDiffers: the golden form is then written to the
/// ".received" file (the golden directory made first when it is missing) and
/// `detailedLogger` gets one entry (notFoundEntry, or mismatchEntry with the
/// readable diff and what its changed long base64 values decode to), which is
/// also the problem. The response is consumed: it
/// is released as soon as its golden form is built, before the golden file
/// is read. With `rows`, a mismatch also gives the two side by side. Each
/// changed long base64 value is decoded once, for both (decodedDifferences).
/// `ignored` are the paths whose values the response's golden form ignores
/// already: they are ignored in the golden file's text too (ignored_text.h),
/// so that a golden file recorded before they were ignored still compares.
GoldenOutcome testGoldenFile(json::MaybeObject&& response, const std::string& messageID,
                             const std::string& goldenDir, logging::LineLogger& detailedLogger,
                             const SideBySideLimits* rows = nullptr,
                             const config::ResponsePaths& ignored = config::ResponsePaths());

}  // namespace golden
