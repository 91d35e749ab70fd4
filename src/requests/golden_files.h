// Golden files: recording responses (update mode) and comparing them byte for
// byte (golden test mode).
#pragma once

#include <string>

#include "json/value.h"
#include "logging/line_logger.h"

namespace requests {

/// messageID + ".golden".
std::string goldenFileName(const std::string& messageID);
/// GoldenFilesDir joined with goldenFileName(messageID), cleaned lexically.
std::string goldenFilePath(const std::string& messageID);

/// Records `response` in the golden form, replacing the golden file
/// atomically. True with "ID: %s, Golden file updated: %s" on the synthetic
/// log; false with an error line on the error output when it cannot be written
/// (the earlier golden file then stays as it was).
bool updateGoldenFile(const json::MaybeObject& response, const std::string& messageID,
                      logging::LineLogger& syntheticLogger);

/// Compares the golden form of `response` with the golden file, byte for byte.
/// Writes the verdict (or "Golden file not found") to the synthetic log.
bool testGoldenFile(const json::MaybeObject& response, const std::string& messageID,
                    const std::string& command, logging::LineLogger& syntheticLogger);

}  // namespace requests
