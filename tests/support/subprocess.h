// Running a program as a subprocess in tests and collecting what it did.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "support/printed_output.h"

namespace testsupport {

struct ProcessOutcome {
  int exitStatus = -1;  ///< Exit status; 128 + signal number when killed by a signal.
  std::string out;      ///< Everything written to standard output.
  std::string err;      ///< Everything written to standard error.
  long peakResidentKiB = 0;  ///< The program's peak resident memory.
};

struct RunOptions {
  std::string workingDirectory;              ///< Empty: the test's own.
  std::vector<std::string> extraEnvironment; ///< "NAME=value" entries added to (or replacing in) ours.
  int timeoutSeconds = 120;                  ///< Killed after this; the test then fails.
  std::vector<int> ignoredSignals;           ///< Set to SIG_IGN in the program, as a parent may do;
                                             ///< all others are at their defaults.
  std::function<void(long pid)> onStarted;   ///< Called with the program's process id once it runs.
  long addressSpaceLimitMiB = 0;             ///< RLIMIT_AS of the program (0: ours), to make memory run out.
  std::shared_ptr<PrintedOutput> printed;    ///< When set, receives the standard output as it comes.
};

/// Runs `program` with `args` (argv[0] is `program` itself), standard input
/// from the null device, every signal at its default disposition and none
/// blocked (then `ignoredSignals` ignored), and waits for it.
ProcessOutcome runProcess(const std::string& program, const std::vector<std::string>& args,
                          const RunOptions& options = {});

/// The lines of `text` (split at line feeds, the last empty piece dropped).
std::vector<std::string> splitLines(const std::string& text);

/// The lines of `text` with the "YYYY/MM/DD hh:mm:ss " prefix checked and
/// removed; a line without a valid prefix is kept whole, marked "!NOPREFIX!".
std::vector<std::string> stripTimestamps(const std::string& text);

}  // namespace testsupport
