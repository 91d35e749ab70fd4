// The soak test's child processes (Linux only: descriptors are read from
// /proc). A child dies with the soak process (SIGKILL), so an interrupted
// soak leaves no stand-in signer or harness running.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <csignal>
#include <string>
#include <vector>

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

/// How a watched child ended and what it used.
struct ChildRun {
  bool ended = false;                         ///< It ended by itself within the time limit.
  bool exited = false;                        ///< It exited (rather than being killed by a signal).
  int exitStatus = -1;                        ///< Its exit status, or the signal that killed it.
  double seconds = 0;                         ///< Wall time from the start of the watch.
  long peakRssKiB = 0;                        ///< Its peak resident set size (wait4's ru_maxrss).
  int maxDescriptors = 0;                     ///< The most open descriptors seen at once.
  long samples = 0;                           ///< How many times its descriptors were counted.
  std::vector<std::string> descriptorsAtMax;  ///< What they were when most were open.
};

/// Set by SIGINT and SIGTERM once installInterruptHandler() ran.
extern volatile std::sig_atomic_t interrupted;
void installInterruptHandler();

/// Waits for the child, counting its open descriptors every few
/// milliseconds; kills it when `limit` passes or the soak is interrupted.
ChildRun watchChild(pid_t pid, std::chrono::seconds limit);

/// Kills the child and reaps it.
void killChild(pid_t pid);

/// Runs a child to its end (for helpers such as scripts); an error names the
/// program and how it failed.
common::Status runChild(const ChildCommand& command, std::chrono::seconds limit);

}  // namespace soak
