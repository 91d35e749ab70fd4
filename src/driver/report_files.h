// The reports a run leaves for a tester and for CI: the JUnit report
// (-junit) and the HTML report (-html). Their folders are checked before
// the run; they are written when the tests end or, for the tests that ran,
// when the run is interrupted (the others listed as not run).
#pragma once

#include <chrono>
#include <cstddef>
#include <ctime>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "config/settings.h"
#include "driver/catalogue.h"
#include "report/html_report.h"
#include "report/verdict_tally.h"
#include "requests/judged_test.h"

namespace driver {

/// How long the reports of an interrupted run may take before the harness
/// ends without them.
inline constexpr std::chrono::milliseconds kInterruptedReportLimit{4000};

/// The run's reports. Thread-safe: the verdicts come from the run's thread,
/// an interrupted run's reports are written from another one.
class ReportFiles {
 public:
  ReportFiles(const config::RunSettings& settings, std::string detailedLogName);

  /// Whether the run writes any report (and so keeps every verdict).
  bool any() const { return !junitFile_.empty() || !htmlFile_.empty(); }

  /// The tests start now: `tests`, in order, are the run's selection;
  /// verdicts go to `results`. Both must outlive this object's use. Until
  /// then, the reports of a run that ends early hold no test but one failed
  /// case that says why.
  void start(const std::vector<TestMessage>& tests, report::VerdictTally& results);

  /// Adds the next test: its verdict goes to the tally, its evidence is kept
  /// for the HTML report, but past report::kReportEvidenceSize for the whole
  /// run.
  void add(requests::JudgedTest judged);

  /// Adds a problem of the run to the tally (report::VerdictTally::addProblem).
  void addProblem(report::RunProblem problem);

  /// Writes the reports of the completed run; false, with "Error writing
  /// JUnit report %s: %v" or "Error writing HTML report %s: %v" on the error
  /// output, when one could not be written. Later calls do nothing.
  bool finish();

  /// Writes the reports of the tests that ran so far, the others listed as
  /// not run; nothing once the reports are written.
  void writeInterrupted();

  /// As writeInterrupted, for a run that a set-up failure ends: the reports
  /// hold one more failed case, whose message is the fatal `message`.
  void writeFatal(std::string_view message);

 private:
  enum class RunEnd { kCompleted, kInterrupted, kFatal };
  bool write(RunEnd end, const std::string& fatalMessage);
  /// The reports' start times are now.
  void markStart();

  std::mutex mutex_;
  bool finished_ = false;
  std::string junitFile_;
  std::string htmlFile_;
  std::string signer_;
  std::string catalogue_;
  std::string mode_;
  std::string filter_;
  std::string detailedLog_;
  std::string reportDir_;  ///< absolute folder of the HTML report
  std::string junitTimestamp_;
  std::string htmlStarted_;
  std::chrono::steady_clock::time_point started_{};
  const std::vector<TestMessage>* tests_ = nullptr;
  report::VerdictTally* results_ = nullptr;
  report::EvidenceList evidence_;  ///< Of each verdict added, in order.
  std::size_t evidenceKept_ = 0;
};

}  // namespace driver
