// The one path by which a set-up failure ends a run.
#pragma once

#include <functional>
#include <string_view>

namespace logging {

/// Writes the date-time prefix and `message` as one line on the error output,
/// runs the registered cleanup (if any) and ends the process with status 1.
[[noreturn]] void fatal(std::string_view message);

/// Registers what fatal() does after its line and before exiting, given the
/// fatal message (writing the run's reports, stopping a signer started in
/// background mode). Replaces any earlier cleanup.
void setFatalCleanup(std::function<void(std::string_view message)> cleanup);

}  // namespace logging
