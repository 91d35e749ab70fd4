// Golden files: recording responses (update mode) and comparing them byte for
// byte (golden test mode). When a comparison fails, the response's golden
// form is kept beside the golden file (".received") and the detailed log
// shows a diff of the two.
#pragma once

#include <string>

#include "config/settings.h"
#include "json/value.h"
#include "logging/line_logger.h"
#include "requests/evidence.h"
#include "requests/verdict.h"

namespace requests {

/// settings.goldenFilesDir joined with config::goldenFileName(messageID), cleaned lexically.
std::string goldenFilePath(const config::RunSettings& settings, const std::string& messageID);

/// Records `response` in the golden form, replacing the golden file
/// atomically, and removes a stale ".received" file. kGoldenUpdated; or
/// kFailure with "Error creating golden file %s: %v" or "Error writing to
/// golden file %s: %v" on the error output (the earlier golden file then
/// stays as it was).
Verdict updateGoldenFile(const json::MaybeObject& response, const std::string& messageID,
                         const std::string& command, const config::RunSettings& settings);

/// Compares the golden form of `response` with the golden file, byte for
/// byte. kSuccess (a stale ".received" file removed), kGoldenNotFound, or
/// kGoldenDiffers: the golden form is then written to the ".received" file
/// and `detailedLogger` gets one entry with the first differing line and a
/// unified diff. With `evidence`, a failure leaves there the golden file's
/// path and, for a mismatch, the ".received" file's path and the two side by
/// side.
Verdict testGoldenFile(const json::MaybeObject& response, const std::string& messageID,
                       const std::string& command, const config::RunSettings& settings,
                       logging::LineLogger& detailedLogger, Evidence* evidence = nullptr);

}  // namespace requests
