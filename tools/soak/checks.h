// The soak test's checks of what one run of the harness left behind: its
// synthetic and detailed logs, its console and error output, its exit status.
// The tests of the run are regenerated from the plan, one at a time.
#pragma once

#include <cstdint>
#include <istream>
#include <string>

#include "findings.h"

namespace soak {

/// The check names, as reported.
inline constexpr const char* kOneVerdictEach = "one verdict line per test, in catalogue order";
inline constexpr const char* kVerdicts = "verdicts";
inline constexpr const char* kConsole = "console shows the synthetic log";
inline constexpr const char* kSummary = "summary totals";
inline constexpr const char* kExitStatus = "exit status";
inline constexpr const char* kOneRequestEach = "one request per test in the detailed log";
inline constexpr const char* kReconnects = "reconnects";
inline constexpr const char* kDiscards = "discarded messages";
inline constexpr const char* kErrorOutput = "error output";

/// The run's tests: the first `tests` of Mix(seed, extras).
struct RunPlan {
  std::uint64_t seed = 0;
  bool extras = true;
  std::uint64_t tests = 0;
  /// The stand-in answers pings before it answers requests (--workers): no
  /// pong proves an answer's pairing, which the run says once on the error
  /// output and in a notice after the summary.
  bool pingsAhead = false;
};

/// What the run left behind.
struct RunRecord {
  std::istream& synthetic;  ///< synthetic.log
  std::istream& detailed;   ///< detailed.log
  std::istream& console;    ///< the standard output
  std::istream& errors;     ///< the error output
  int exitStatus = 0;
  int port = 0;  ///< The stand-in's port, given to the harness with -ws.

  /// The signer's address, as the harness prints it.
  std::string url() const { return "wss://127.0.0.1:" + std::to_string(port) + "/signer/"; }
};

/// Checks the run against its plan:
/// - synthetic.log has exactly one line per test, in catalogue order, and each
///   is the verdict the test's behaviour must get (a test that would pass
///   fails as answered twice exactly when its extra message is discarded
///   after its reply);
/// - the console shows the same lines between its header and a summary whose
///   totals add up and match the lines; the exit status is 1 exactly when a
///   test failed or a message was discarded;
/// - detailed.log sends each request once, in order, reconnects before
///   exactly the tests that follow one that ended the connection, and
///   discards each extra message once: after its test's reply, or else before
///   the next request (after the last test, it may never be seen);
/// - after the list of failures, the run's problems: "Run failed: ..." for
///   messages discarded before a request, and, from a signer that answers
///   pings ahead, for more answers than requests when a late second answer
///   may have shifted them (and then the notice of the pairing not proven);
///   the exit status is 1 with any of them;
/// - the error output is empty, except for one warning line when messages
///   were discarded and, from a signer that answers pings ahead, one that
///   says so.
/// A test answered twice, the one after it, and every test from a late second
/// answer to the next reconnect are checked for their one verdict line and
/// their place in the totals only (not their verdicts, discards or
/// reconnects): which test a late answer lands on is a matter of timing.
void checkRun(const RunPlan& plan, RunRecord& record, Findings& findings);

}  // namespace soak
