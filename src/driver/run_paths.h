// The files a run names, checked before anything is written: every report
// can be written where it is named, and no file the run writes is one it
// reads (or the other report), so that a mistyped option never destroys a
// catalogue, a log or a configuration.
#pragma once

#include "config/run_files.h"
#include "config/settings.h"

namespace driver {

/// Ends the run as a fatal error when a -junit or -html file cannot be
/// written: "Cannot write the report %s: %v" when its folder is missing or
/// takes no new file, or when it is a directory, the catalogue, a log file,
/// the signer's log (background mode), the global test configuration or the
/// other report; and "Error reading test messages file: %s is the %s, which
/// this run empties" when the catalogue is a log file or the signer's log.
/// Files are the same by identity where they exist, else by their cleaned
/// absolute paths (without regard to letter case on Windows).
void checkRunPaths(const config::RunSettings& settings, const config::LogFileNames& logNames);

}  // namespace driver
