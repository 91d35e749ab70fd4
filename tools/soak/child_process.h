// The soak test's child processes (Linux only: descriptors are read from
// /proc). A child dies with the soak process (SIGKILL), so an interrupted
// soak leaves no stand-in signer or harness running.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "child_run.h"
#include "common/result.h"

namespace soak {

/// A program to run as a child: what to run, where, and where its output goes.
struct ChildCommand {
  std::string program;
  std::vector<std::string> args;         ///< After argv[0], which is `program`.
  std::string directory;                 ///< Working directory; empty: ours.
  std::vector<std::string> environment;  ///< "NAME=value" entries added to (or replacing) ours.
  std::string outputFile;                ///< Receives the standard output; empty: /dev/null.
  std::string errorFile;                 ///< Receives the error output; empty: /dev/null.
};

/// Starts the child, its standard input from /dev/null.
common::Result<pid_t> startChild(const ChildCommand& command);

/// Set by SIGINT and SIGTERM once installInterruptHandler() ran.
extern volatile std::sig_atomic_t interrupted;
void installInterruptHandler();

/// How many tests a running child has finished so far.
using Progress = std::function<std::uint64_t()>;

/// Waits for the child, counting its open descriptors every few
/// milliseconds and, when `progress` is given, sampling its resident memory
/// against it; kills it when `limit` passes or the soak is interrupted.
ChildRun watchChild(pid_t pid, std::chrono::seconds limit, const Progress& progress = {});

/// Kills the child and reaps it.
void killChild(pid_t pid);

/// Runs a child to its end (for helpers such as scripts); an error names the
/// program and how it failed.
common::Status runChild(const ChildCommand& command, std::chrono::seconds limit);

}  // namespace soak
