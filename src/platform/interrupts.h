// How the harness meets what ends a process from outside: signals on POSIX
// (interrupt, termination, hang-up, a broken pipe), console events on
// Windows (Ctrl-C, Ctrl-Break, closing the console window).
//
// A signer started in background mode must never outlive the harness: when
// the run is interrupted, the registered process is stopped (its stop line
// printed, the process killed) before the harness ends the way the
// interruption would have ended it.
#pragma once

#include <chrono>
#include <functional>

#include "platform/process.h"

namespace platform {

/// Sets the process up for a run. Call once, first thing: a broken pipe on an
/// output stream is a failed write, not the end of the run; child processes
/// are waited for normally even if our parent ignored their end; an interrupt
/// stops the registered process, then ends the harness with its usual status.
void prepareProcess();

/// Registers what is done first when the run is interrupted (writing the
/// reports of the tests that ran): `work` runs once, on a thread of its own,
/// while the run goes on, for at most `limit`; then the registered process
/// is stopped and the harness ends as the interruption would have ended it.
/// A second interruption meanwhile ends the harness at once (the registered
/// process still stopped). nullptr unregisters, waiting for a `work` that
/// has started to finish.
void setInterruptWork(std::function<void()> work, std::chrono::milliseconds limit);

/// Registers the process to stop when the run is interrupted, with the line
/// printed first (a string with static storage, written with a line feed);
/// nullptr unregisters. The handle is copied.
void stopOnInterrupt(const ProcessHandle* process, const char* stopLine);

/// While one lives, interruptions wait and take effect when it ends. The
/// normal stop of the registered process runs under one, so that the process
/// is stopped exactly once whatever arrives meanwhile. Not nested.
class InterruptsHeldBack {
 public:
  InterruptsHeldBack();
  ~InterruptsHeldBack();
  InterruptsHeldBack(const InterruptsHeldBack&) = delete;
  InterruptsHeldBack& operator=(const InterruptsHeldBack&) = delete;
};

}  // namespace platform
