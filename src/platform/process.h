// Child processes: the one place that knows how the platform starts, captures
// and kills them. POSIX now; a Windows version slots in beside it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/result.h"

namespace platform {

/// How to start a program.
struct LaunchRequest {
  std::string program;            ///< Looked up on the executable search path.
  std::vector<std::string> args;  ///< Arguments after the program name, passed unchanged.
  std::string workingDirectory;   ///< Empty: the harness's own.
  std::intptr_t outputHandle = -1;          ///< Standard output and error output of the child; -1: inherit ours.
  // Standard input is always the null device.
};

/// A started process.
struct ProcessHandle {
  long id = -1;  ///< Process id (or the platform's handle).
};

/// Starts the program without waiting for it. A program name without a
/// separator is looked up on PATH before the child changes directory. The
/// child gets standard input from the null device and none of our other open
/// descriptors. The error is the platform's description of the failure
/// (program not found, working directory missing, for example).
common::Result<ProcessHandle> startProcess(const LaunchRequest& request);

/// What running a program to its end gave.
struct CapturedRun {
  bool succeeded = false;  ///< It ran and ended with status 0.
  std::string output;      ///< Standard output and error output together.
};

/// Runs `program` with `args`, waits for its end, captures both output streams.
CapturedRun runAndCapture(const std::string& program, const std::vector<std::string>& args);

/// Kills the process at once (forced; on Windows with exit code 1), without
/// waiting for it. Failures are ignored.
void killProcess(const ProcessHandle& handle);

}  // namespace platform
