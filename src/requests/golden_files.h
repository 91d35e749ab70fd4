// Golden files: recording responses (update mode) and comparing them byte for
// byte (golden test mode). When a comparison fails, the response's golden
// form is kept beside the golden file (".received", which -accept makes the
// golden file) and the detailed log shows a diff of the two.
#pragma once

#include <string>

#include "config/settings.h"
#include "json/value.h"
#include "logging/line_logger.h"
#include "requests/evidence.h"
#include "requests/outcomes.h"

namespace requests {

/// settings.goldenFilesDir joined with config::goldenFileName(messageID), cleaned lexically.
std::string goldenFilePath(const config::RunSettings& settings, const std::string& messageID);

/// Records `response` in the golden form, replacing the golden file
/// atomically, and removes a stale ".received" file: kUpdated. Or kNotWritten
/// with "Error creating golden file %s: %v" or "Error writing to golden file
/// %s: %v" as its problem, also written on the error output (the earlier
/// golden file then stays as it was).
GoldenOutcome updateGoldenFile(const json::MaybeObject& response, const std::string& messageID,
                               const config::RunSettings& settings);

/// Compares the golden form of `response` with the golden file, byte for
/// byte once each CR LF of the file is read as LF (readCrLfAsLf): kMatches
/// (a stale ".received" file removed); or kNotFound or kDiffers: the golden
/// form is then written to the ".received" file (the golden directory made
/// first when it is missing) and `detailedLogger` gets one entry
/// (notFoundEntry, or mismatchEntry with the readable diff), which is also
/// the problem. The response is consumed: it is released as soon as its
/// golden form is built, before the golden file is read. With `evidence`, a
/// failure leaves there the golden file's path and, for a mismatch, the
/// ".received" file's path and the two side by side.
GoldenOutcome testGoldenFile(json::MaybeObject&& response, const std::string& messageID,
                             const config::RunSettings& settings, logging::LineLogger& detailedLogger,
                             Evidence* evidence = nullptr);

}  // namespace requests
