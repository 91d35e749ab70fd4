// -accept: making the responses that differed from their golden files the
// golden files. Golden test mode keeps such a response beside its golden
// file as ID.golden.received; accepting it replaces ID.golden with it. No
// signer is contacted and no test runs.
#pragma once

#include <string>

#include "logging/line_logger.h"

namespace golden {

/// Accepts every ".received" file under `goldenDir`, its subdirectories
/// included (golden_files/a/b.golden.received is the id "a/b"; links to
/// directories are not followed), whose id the ECMAScript expression
/// `filter` matches as -run matches (config::IdFilter), in byte order of the
/// ids: ID.golden is replaced atomically by the ".received" file's bytes
/// (mode config::kGoldenFileMode) and the ".received" file removed; `console`
/// gets "Golden file accepted: PATH" for each (PATH the golden file's path,
/// joined with the platform's separator), then "Accepted N golden files.".
/// A file that cannot be accepted gets "Error accepting golden file PATH:
/// CAUSE" on `errors` and stays as it was, with its ".received" file; a
/// directory that cannot be listed gets "Error listing golden files: CAUSE".
/// When no file matches (a missing `goldenDir` included), `errors` gets "No
/// golden file to accept matches -accept FILTER" (FILTER as given).
/// Returns the exit status: 0 when every matching file was accepted, else 1.
int acceptGoldenFiles(const std::string& filter, const std::string& goldenDir, logging::LineSink& console,
                      logging::LineLogger& errors);

}  // namespace golden
