// Where verdicts become what a tester reads: the synthetic log line of each
// test (echoed on the console), the counts of the summary, the list of failed
// tests after it, and the cases of the JUnit report, each from the verdict's
// texts (verdict_text.h); and the problems of the run beside its verdicts
// (run_problem.h).
#pragma once

#include <string>
#include <vector>

#include "logging/line_logger.h"
#include "report/junit_report.h"
#include "report/line_text.h"
#include "report/run_problem.h"
#include "report/verdict_text.h"
#include "requests/verdict.h"

namespace report {

/// Collects the verdicts of a run in catalogue order.
class VerdictTally {
 public:
  /// `synthetic` gets each verdict's line. The warning about messages nobody
  /// asked for goes once to `errors`, naming `detailedLogName`, and so do
  /// the one about a signer that answers no pings and the one about a signer
  /// that answers pings before it answers requests. Verdicts of passed tests
  /// are kept only when `keepAll` (for the JUnit report).
  VerdictTally(logging::LineLogger& synthetic, logging::LineLogger& errors, std::string detailedLogName,
            bool keepAll);

  /// Writes the verdict's synthetic line and counts it. The first verdict
  /// with messages discarded before its request makes the run's
  /// kUnaskedMessages problem.
  void add(requests::Verdict verdict);

  /// Adds a problem of the run. A test answered again more than once is one
  /// problem, its answers counted together.
  void addProblem(RunProblem problem);

  long long total() const { return total_; }
  long long passed() const { return passed_; }
  long long failed() const { return total_ - passed_; }
  /// True when a message nobody asked for was discarded, before a request or
  /// after an answer: the run was not clean even if every test passed.
  bool discardedUnasked() const { return warnedAboutUnasked_; }
  /// Signed files that the tests could not write, all told.
  long long unwrittenSignedFiles() const { return unwrittenSignedFiles_; }

  /// "Falhas:" and "  ID: reason" (the reason on one line) for each failed
  /// test, in order, each followed by "    description" when it has one, then for each test answered again after its verdict;
  /// nothing when there is none. Then the line of every other problem of
  /// the run ("Run failed: ...").
  std::vector<std::string> failureLines() const;

  /// The problems of the run, in the order they were found.
  const std::vector<RunProblem>& problems() const { return problems_; }

  /// Tests that got an answer, and those of them whose answer nothing
  /// proves was theirs (requests::Verdict::pairingUnproven), the first of
  /// which is named ("" when none).
  long long answered() const { return answered_; }
  long long pairingUnproven() const { return unproven_; }
  const std::string& firstUnproven() const { return firstUnproven_; }
  /// "Pairing not proven for N of M answered tests: WHY (-correlate or
  /// -settle make it provable)" when some test's was not; else "".
  std::string pairingNotice() const;

  /// The verdicts kept: every one when `keepAll`, else the failed ones.
  const std::vector<requests::Verdict>& verdicts() const { return kept_; }

  /// The JUnit report of the verdicts kept (a run made with `keepAll`), for a
  /// run that started at `timestamp` (local, "2026-12-16T05:23:43") and took
  /// `seconds`. A failed case has the reason on one line as its message, the
  /// kind's name as its type and the whole story as its text, after
  /// "Description: ..." and a line break when the test has a description. The problems
  /// of the run are left to the caller (problemCase).
  JUnitSuite junitSuite(std::string timestamp, double seconds) const;

 private:
  bool hasProblem(RunProblem::Kind kind) const;

  logging::LineLogger& synthetic_;
  logging::LineLogger& errors_;
  std::string detailedLogName_;
  bool keepAll_;
  bool warnedAboutUnasked_ = false;
  bool warnedAboutPings_ = false;
  bool warnedAboutPingsAhead_ = false;
  long long answered_ = 0;
  long long unproven_ = 0;
  std::string firstUnproven_;
  long long total_ = 0;
  long long passed_ = 0;
  long long unwrittenSignedFiles_ = 0;
  std::vector<requests::Verdict> kept_;
  std::vector<RunProblem> problems_;
};

/// The failed JUnit case of a problem of the run: named `suiteName`, its
/// reason as the message (after the id of the test it is about), its kind as
/// the type.
JUnitCase problemCase(const std::string& suiteName, const RunProblem& problem);

}  // namespace report
