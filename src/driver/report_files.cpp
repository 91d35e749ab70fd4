/*
 * Gathers verdicts, problems and evidence while a run goes on and turns them into the JUnit and
 * HTML files at its end. The constructor copies what the reports need from the settings, start
 * attaches the test list and the tally, and add and addProblem feed that tally, so they must come
 * after start. One of finish, writeInterrupted or writeFatal then calls write. These three share
 * finished_ under the mutex: the first to get there writes, and a later one returns without
 * touching the files.
 */
#include "driver/report_files.h"

#include <memory>
#include <utility>

#include "config/run_files.h"
#include "json/reader.h"
#include "json/value.h"
#include "logging/fatal.h"
#include "logging/line_logger.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "report/html_report.h"
#include "report/junit_report.h"
#include "report/report_links.h"
#include "report/run_problem.h"
#include "requests/evidence.h"

namespace driver {
namespace {

/// The local time `when` in the strftime `format`. The run's thread calls it
/// before any other thread could.
std::string localTime(std::time_t when, const char* format) {
  const std::tm* local = std::localtime(&when);
  char text[32];
  // A time that cannot be converted, or a text that does not fit, gives this fixed date, with its
  // T whatever the format.
  if (local == nullptr || std::strftime(text, sizeof text, format, local) == 0) return "1970-01-01T00:00:00";
  return text;
}

/// The folder that holds the file at the absolute path `path`.
std::string folderOf(const std::string& path) {
  const std::size_t last = path.find_last_of(std::string("/") + platform::pathSeparator());
  if (last == std::string::npos) return ".";
  // A separator at index 0 is the root itself and is kept: "/r.html" gives "/", while
  // "/tmp/r.html" gives "/tmp".
  return last == 0 ? path.substr(0, 1) : path.substr(0, last);
}

// An estimate for the limit in add. Each diff row counts 16 on top of its texts, so even a row of
// empty texts adds something: texts of 3, 5 and 0 bytes count as 24.
std::size_t evidenceSize(const requests::Evidence& evidence) {
  std::size_t size = evidence.request.size() + (evidence.response ? evidence.response->size() : 0) +
                     evidence.goldenFile.size() + evidence.receivedFile.size();
  for (const golden::DiffRow& row : evidence.goldenDiff) size += row.expected.size() + row.actual.size() + row.note.size() + 16;
  for (const std::string& file : evidence.signedFiles) size += file.size();
  return size;
}

/// The request's command in a catalogue entry's messageContent ("" when it has none).
std::string commandOf(const TestMessage& test) {
  common::Result<json::MaybeObject> request = json::readRequest(test.MessageContent);
  // A request that cannot be read gives no command, and the test is still listed as not run.
  if (!request.ok()) return "";
  const std::string* command = json::stringMember(request.value(), "command");
  return command ? *command : "";
}

bool writeReport(const std::string& path, std::string_view content, const char* which) {
  // A failure is logged and returned rather than ending the run, so write can go on to the other
  // report.
  if (std::unique_ptr<platform::ReplaceError> failure =
          platform::replaceFileAtomically(path, content, config::kReportFileMode)) {
    logging::errorLogger().log(std::string("Error writing ") + which + " report " + path + ": " + failure->message);
    return false;
  }
  return true;
}

}  // namespace

ReportFiles::ReportFiles(const config::RunSettings& settings, std::string detailedLogName)
    : junitFile_(settings.junitFile),
      htmlFile_(settings.htmlFile),
      signer_(settings.ServerURL),
      catalogue_(settings.catalogueFile),
      mode_(settings.goldenMode == config::GoldenMode::kUpdate    ? "update"
            : settings.goldenMode == config::GoldenMode::kCompare ? "golden test"
                                                                  : "default"),
      filter_(settings.runFilter),
      detailedLog_(std::move(detailedLogName)) {
  if (!htmlFile_.empty()) {
    common::Result<std::string> absolute = platform::absolutePath(htmlFile_);
    // When the path cannot be made absolute, reportDir_ stays empty and linkTo in write then gives
    // no links.
    if (absolute.ok()) reportDir_ = folderOf(absolute.value());
  }
  // A run that ends before start still needs start times; start replaces them.
  markStart();
}

void ReportFiles::start(const std::vector<TestMessage>& tests, report::VerdictTally& results) {
  // Both pointers are set under one lock, because write tests only results_ before it uses tests_.
  std::lock_guard lock(mutex_);
  tests_ = &tests;
  results_ = &results;
  markStart();
}

void ReportFiles::markStart() {
  const std::time_t now = std::time(nullptr);
  junitTimestamp_ = localTime(now, "%Y-%m-%dT%H:%M:%S");
  htmlStarted_ = localTime(now, "%Y-%m-%d %H:%M:%S");
  // The duration comes from the steady clock, so a change of the system time during the run does
  // not distort it.
  started_ = std::chrono::steady_clock::now();
}

void ReportFiles::add(requests::JudgedTest judged) {
  std::lock_guard lock(mutex_);
  if (judged.evidence) {
    // Dropped evidence counts too, so once the limit is passed no later evidence is kept, however
    // small. With a limit of 100, sizes 60, 50 and 10 bring the sum to 60, 110 and 120, and only
    // the first is kept.
    evidenceKept_ += evidenceSize(*judged.evidence);
    if (evidenceKept_ > report::kReportEvidenceSize) judged.evidence = nullptr;
  }
  // A null entry is pushed as well, so that evidence_ stays in step with the verdicts that write
  // passes beside it.
  if (!htmlFile_.empty()) evidence_.push_back(std::move(judged.evidence));
  // Answers that an earlier test's key marks were that test's: it was
  // answered again after its verdict.
  for (const requests::LateAnswer& late : judged.lateAnswers) {
    report::RunProblem again;
    again.kind = report::RunProblem::Kind::kAnsweredAgain;
    again.testId = late.testId;
    again.duringId = judged.verdict.id;
    // The answer that gave the verdict counts too: 2 late ones make 3.
    again.answers = late.count + 1;
    results_->addProblem(std::move(again));
  }
  // Moved last, because the loop above still reads the verdict's id.
  results_->add(std::move(judged.verdict));
}

void ReportFiles::addProblem(report::RunProblem problem) {
  std::lock_guard lock(mutex_);
  results_->addProblem(std::move(problem));
}

bool ReportFiles::finish() {
  std::lock_guard lock(mutex_);
  if (finished_) return true;
  finished_ = true;
  return write(RunEnd::kCompleted, "");
}

void ReportFiles::writeInterrupted() {
  std::lock_guard lock(mutex_);
  if (finished_) return;
  finished_ = true;
  (void)write(RunEnd::kInterrupted, "");
}

void ReportFiles::writeFatal(std::string_view message) {
  std::lock_guard lock(mutex_);
  if (finished_) return;
  finished_ = true;
  (void)write(RunEnd::kFatal, std::string(message));
}

// Callers hold mutex_, so no verdict is added while the reports are put together.
bool ReportFiles::write(RunEnd end, const std::string& fatalMessage) {
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
  // Gives the reference below an empty list to bind to when there is no tally yet.
  static const std::vector<requests::Verdict> none;
  const bool beforeTests = results_ == nullptr;
  const std::vector<requests::Verdict>& verdicts = beforeTests ? none : results_->verdicts();
  std::vector<report::NotRunTest> notRun;
  const char* notRunReason = end == RunEnd::kFatal ? report::kNotRunAfterFatalReason : report::kNotRunReason;
  if (end != RunEnd::kCompleted && !beforeTests) {
    // Verdicts are added in test order, so their count is the index of the first test without one:
    // with 10 tests and 4 verdicts, indexes 4 to 9 are listed. A test still running counts as not
    // run.
    for (std::size_t i = verdicts.size(); i < tests_->size(); ++i) {
      notRun.push_back({(*tests_)[i].ID, commandOf((*tests_)[i])});
    }
  }
  // What ended the run early is a problem of its own: CI never reads the
  // report of such a run as a clean run.
  std::vector<report::RunProblem> problems = beforeTests ? std::vector<report::RunProblem>{} : results_->problems();
  if (end == RunEnd::kFatal) {
    report::RunProblem fatal;
    fatal.kind = report::RunProblem::Kind::kSetUpFailure;
    fatal.detail = fatalMessage;
    problems.push_back(std::move(fatal));
  } else if (end == RunEnd::kInterrupted && beforeTests) {
    // Once the tests have started, an interruption adds no problem here; the tests listed as not
    // run show it.
    report::RunProblem interrupted;
    interrupted.kind = report::RunProblem::Kind::kInterruptedBeforeTests;
    problems.push_back(std::move(interrupted));
  }
  bool written = true;
  if (!junitFile_.empty()) {
    report::JUnitSuite suite;
    if (beforeTests) {
      suite.timestamp = junitTimestamp_;
      suite.seconds = seconds;
    } else {
      suite = results_->junitSuite(junitTimestamp_, seconds);
    }
    for (const report::NotRunTest& test : notRun) {
      report::JUnitCase skipped;
      skipped.name = test.id;
      skipped.classname = test.command;
      skipped.skipped = true;
      skipped.message = notRunReason;
      suite.cases.push_back(std::move(skipped));
    }
    // The HTML part moves problems away, so this loop has to come before it.
    for (const report::RunProblem& problem : problems) suite.cases.push_back(report::problemCase(suite.name, problem));
    // The call stands left of && so that it runs whatever written holds; one failed report does
    // not keep the other from being tried.
    written = writeReport(junitFile_, report::junitXml(suite), "JUnit") && written;
  }
  if (!htmlFile_.empty()) {
    report::HtmlRun run;
    run.started = htmlStarted_;
    run.seconds = seconds;
    run.signer = signer_;
    run.catalogue = catalogue_;
    run.mode = mode_;
    run.filter = filter_;
    run.detailedLog = detailedLog_;
    run.interrupted = end == RunEnd::kInterrupted;
    run.endedOnError = end == RunEnd::kFatal;
    run.beforeTests = beforeTests;
    run.notRunReason = notRunReason;
    run.problems = std::move(problems);
    if (!beforeTests) run.pairingNotice = results_->pairingNotice();
    run.linkTo = [this](const std::string& path) -> std::string {
      // An empty result stands for no link, when either end has no absolute path.
      common::Result<std::string> absolute = platform::absolutePath(path);
      if (!absolute.ok() || reportDir_.empty()) return "";
      return report::relativeReference(reportDir_, absolute.value());
    };
    written = writeReport(htmlFile_, report::htmlReport(run, verdicts, evidence_, notRun), "HTML") && written;
  }
  return written;
}

}  // namespace driver
