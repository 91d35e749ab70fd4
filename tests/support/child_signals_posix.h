// The signal state a test gives every program it starts on POSIX: each
// signal at its default disposition and none blocked, whatever the test
// process inherited (nohup ignores SIGHUP, a CI runner may ignore SIGINT or
// SIGPIPE, a thread may block signals), so that a test that sends a signal,
// or closes a pipe, sees what a program started from a plain shell would.
#pragma once

namespace testsupport {

/// In a child between fork and exec: every catchable signal to SIG_DFL and an
/// empty signal mask. Only async-signal-safe calls.
void giveSignalsTheirDefaults();

}  // namespace testsupport
