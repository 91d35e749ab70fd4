// Update mode: a response recorded as its test's golden file, in the golden
// form, replacing the earlier file atomically so that a failed write leaves
// it as it was.
#pragma once

#include <string>

#include "golden/outcome.h"
#include "json/value.h"

namespace golden {

/// Records `response` in the golden form as the golden file of `messageID`
/// in `goldenDir`, replacing it atomically, and removes a stale ".received"
/// file: kUpdated. Or kNotWritten with "Error creating golden file %s: %v"
/// or "Error writing to golden file %s: %v" as its problem, also written on
/// the error output (the earlier golden file then stays as it was).
GoldenOutcome updateGoldenFile(const json::MaybeObject& response, const std::string& messageID,
                               const std::string& goldenDir);

}  // namespace golden
