// Child processes: the one place that knows how the platform starts, captures
// and kills them, on POSIX and on Windows.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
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
  long id = -1;             ///< Process id.
  std::intptr_t native = 0; ///< The platform's handle where it has one (Windows), else 0.
  bool ended = false;       ///< processEnded() saw it end: nothing is left to kill.
};

/// Starts the program without waiting for it. A program name without a
/// separator is looked up on PATH before the child changes directory. The
/// child gets standard input from the null device and none of our other open
/// descriptors. The error is the platform's description of the failure
/// (program not found, working directory missing, for example).
///
/// The program ends with us, however we end (SIGKILL and the Task Manager
/// included), and on POSIX so does whatever it starts. On POSIX it leads a
/// process group of its own, so the terminal's signals reach us and not it,
/// and a keeper (a small process of ours that joins the group) kills the
/// whole group as soon as we are gone; on Linux the program also gets a
/// parent-death signal. A process that leaves the group (a new session, a
/// group of its own) is not followed. On Windows the program runs inside
/// the harness's job object, which the processes it starts leave.
common::Result<ProcessHandle> startProcess(const LaunchRequest& request);

/// What running a program to its end gave.
struct CapturedRun {
  bool succeeded = false;  ///< It ran and ended with status 0 within the limit.
  bool timedOut = false;   ///< It was still running at the limit and was killed.
  std::string output;      ///< Standard output and error output together (the first bytes kept).
};

/// Runs `program` with `args` (looked up as startProcess does), standard input
/// from the null device, and waits at most `limit` for its end, keeping the
/// first `maxOutput` bytes of its standard output and error output together.
/// A program still running at the limit is killed, and the run has not succeeded.
CapturedRun runAndCapture(const std::string& program, const std::vector<std::string>& args,
                          std::chrono::milliseconds limit, std::size_t maxOutput);

/// Tells, without waiting, whether the process has ended, and how: "exit
/// status N", or on POSIX "signal: NAME" when a signal ended it. Nothing
/// while it runs. Once it has seen the end, `handle` is marked ended (the
/// process is reaped on POSIX) and killProcess leaves it alone.
std::optional<std::string> processEnded(ProcessHandle& handle);

/// Kills the process at once (forced; on Windows with exit code 1), without
/// waiting for it; on POSIX, every process in its group with it (what it
/// started and left there: a wrapper script's program, say). Does nothing for
/// a process seen ended: what it left in its group ends with us. Failures
/// are ignored. Async-signal-safe on POSIX.
void killProcess(const ProcessHandle& handle);

}  // namespace platform
