#include "driver/run.h"

#include <chrono>
#include <ctime>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "config/options.h"
#include "config/run_files.h"
#include "config/settings.h"
#include "connection/signer_connection.h"
#include "connection/trust_hint.h"
#include "driver/catalogue.h"
#include "driver/entry_run.h"
#include "driver/report_files.h"
#include "driver/run_paths.h"
#include "driver/run_selection.h"
#include "driver/shared_ids.h"
#include "driver/signing_anchors.h"
#include "golden/accept.h"
#include "golden/unused_files.h"
#include "logging/fatal.h"
#include "logging/line_logger.h"
#include "platform/files.h"
#include "platform/interrupts.h"
#include "platform/paths.h"
#include "report/run_problem.h"
#include "report/verdict_tally.h"
#include "requests/correlation.h"
#include "requests/run_end.h"
#include "signer/global_config.h"
#include "signer/launcher.h"
#include "signer/readiness_wait.h"

namespace driver {
namespace {

const std::string kSeparator(52, '=');

/// Creates a log file or ends the run naming which one failed.
std::unique_ptr<platform::OutputFile> createLogFile(const std::string& name, const char* which) {
  common::Result<std::unique_ptr<platform::OutputFile>> file =
      platform::OutputFile::create(name, config::kLogFileMode);
  if (!file.ok()) logging::fatal(std::string("Failed to create ") + which + " log file: " + file.message());
  return std::move(file).value();
}

/// The fatal message of a connection that could not be opened, with what to
/// do when the cause is a usual one.
std::string openingFailure(const common::Error& error, const std::string& serverURL) {
  if (error.kind == common::ErrorKind::kRefused) {
    common::Result<connection::Address> address = connection::parseAddress(serverURL);
    const std::string port = address.ok() ? address.value().port : "?";
    return error.message + " (the signer does not seem to run on port " + port +
           "; start it, or let testar start it with -bg)";
  }
  if (error.kind == common::ErrorKind::kUntrusted) return error.message + connection::kUntrustedHint;
  return error.message;
}

/// The run's settings from its options, with the global test configuration
/// loaded first (its line comes before the address's). Past this point the
/// run reads its settings only.
config::RunSettings settingsFor(const config::Options& options) {
  signer::loadGlobalConfig(options.testConfigFlag);
  return config::buildRunSettings(options);
}

/// The text of the exception being handled.
std::string currentExceptionText() {
  try {
    throw;
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "unknown error";
  }
}

/// While it lives, a run that ends early still leaves its reports: an
/// interruption writes those of the tests that ran, and a fatal error writes
/// them with the fatal message as one more failed case, then stops a signer
/// that the run started. Never a stale earlier run's reports.
class EarlyEnd {
 public:
  EarlyEnd(ReportFiles& reports, std::optional<signer::SignerProcess>& appCmd) : appCmd_(appCmd) {
    if (reports.any()) platform::setInterruptWork([&reports] { reports.writeInterrupted(); }, kInterruptedReportLimit);
    logging::setFatalCleanup([&reports, &appCmd](std::string_view message) {
      reports.writeFatal(message);
      signer::stopDivoverodProcess(appCmd);
    });
  }
  ~EarlyEnd() {
    platform::setInterruptWork(nullptr, {});
    // The reports are gone; what escapes the run still stops its signer.
    logging::setFatalCleanup([&appCmd = appCmd_](std::string_view) { signer::stopDivoverodProcess(appCmd); });
  }
  EarlyEnd(const EarlyEnd&) = delete;
  EarlyEnd& operator=(const EarlyEnd&) = delete;

 private:
  std::optional<signer::SignerProcess>& appCmd_;
};

/// When nothing proved that the answers stayed with their requests, the
/// run waits for what the signer still sends after the last one: a message
/// then means more answers than requests (or, by its key, a further answer
/// of an earlier test), a problem of the run.
void checkNothingFollowsTheLastAnswer(connection::MessageChannel& ws, const config::RunSettings& settings,
                                      const requests::AnswersSeen& answers,
                                      const requests::CorrelationBook* correlations,
                                      logging::LineLogger& detailedLogger, const std::string& firstUnproven,
                                      ReportFiles& reports) {
  const requests::RunEndMessages after =
      requests::awaitMessagesAfterTheLastAnswer(ws, settings, answers, correlations, detailedLogger);
  if (after.unattributed > 0) {
    report::RunProblem more;
    more.kind = report::RunProblem::Kind::kMoreAnswersThanRequests;
    more.testId = firstUnproven;
    reports.addProblem(std::move(more));
  }
  for (const requests::LateAnswer& late : after.lateAnswers) {
    report::RunProblem again;
    again.kind = report::RunProblem::Kind::kAnsweredAgain;
    again.testId = late.testId;
    again.answers = late.count + 1;
    reports.addProblem(std::move(again));
  }
}

/// The run once its settings are known and its reports can be written.
int runWithReports(const config::RunSettings& settings, const config::LogFileNames& logNames, ReportFiles& reports,
                   std::optional<signer::SignerProcess>& appCmd);

/// The run itself. `appCmd` lives in the caller, so that whatever escapes
/// the run still finds the signer to stop.
int runTests(int argc, char** argv, std::optional<signer::SignerProcess>& appCmd) {
  const config::Options options = config::parseCommandLineOrExit(argc, argv);
  // -accept is a command of its own: it records reviewed responses and
  // neither contacts the signer nor runs a test.
  if (options.accept) {
    return golden::acceptGoldenFiles(options.acceptFilter, config::GoldenFilesDir, logging::standardOutput(),
                                     logging::errorLogger());
  }
  const config::RunSettings settings = settingsFor(options);
  logging::printLine("URL do servidor: " + settings.ServerURL);
  const config::LogFileNames logNames = config::logFileNames(settings.logSuffix);
  checkRunPaths(settings, logNames);
  ReportFiles reports(settings, logNames.detailed);
  const EarlyEnd earlyEnd(reports, appCmd);
  try {
    return runWithReports(settings, logNames, reports, appCmd);
  } catch (...) {
    // Memory exhausted outside a test, or any other failure nobody expected:
    // the fatal path, which writes the reports and stops a started signer.
    logging::fatal("Unexpected error: " + currentExceptionText());
  }
}

int runWithReports(const config::RunSettings& settings, const config::LogFileNames& logNames, ReportFiles& reports,
                   std::optional<signer::SignerProcess>& appCmd) {
  // Background mode: the signer is started here and stopped as the last end
  // step, or right after the fatal line if the run ends early.
  if (settings.startSigner) {
    if (common::Status free = signer::checkPortIsFree(settings.ServerURL); !free.ok()) {
      logging::fatal(free.message());
    }
    appCmd = signer::startDivoverodProcess(settings.signerPort, settings.logSuffix, settings.testConfigFile);
    signer::waitForDivoverod(settings.ServerURL, *appCmd);
  }

  // Failures to create these directories show later, when files cannot be saved.
  (void)platform::createDirectory(settings.signedFilesDir, config::kDirectoryMode);
  if (settings.goldenMode == config::GoldenMode::kUpdate) {
    logging::printLine("Update mode enabled: Golden files will be updated.");
    (void)platform::createDirectory(settings.goldenFilesDir, config::kDirectoryMode);
  }

  std::unique_ptr<platform::OutputFile> syntheticLogFile = createLogFile(logNames.synthetic, "synthetic");
  std::unique_ptr<platform::OutputFile> detailedLogFile = createLogFile(logNames.detailed, "detailed");
  logging::LineLogger syntheticLogger(*syntheticLogFile, &logging::standardOutput());
  logging::LineLogger detailedLogger(*detailedLogFile);
  syntheticLogger.reportFailuresTo(logNames.synthetic, logging::errorLogger());
  detailedLogger.reportFailuresTo(logNames.detailed, logging::errorLogger());

  common::Result<std::unique_ptr<connection::SignerConnection>> opened =
      connection::SignerConnection::open(settings.ServerURL, settings.testTimeout);
  if (!opened.ok()) logging::fatal(openingFailure(opened.error(), settings.ServerURL));
  std::unique_ptr<connection::SignerConnection> ws = std::move(opened).value();

  common::Result<std::unique_ptr<Catalogue>> loaded = loadTestMessages(settings.catalogueFile);
  if (!loaded.ok()) logging::fatal(loaded.message());
  const std::unique_ptr<Catalogue> catalogue = std::move(loaded).value();
  for (const std::string& warning : catalogue->warnings) logging::errorLogger().log(warning);
  std::vector<TestMessage>& testMessages = catalogue->messages;
  selectTests(testMessages, settings.runFilter);
  // A mistyped filter must not pass as a clean run of nothing.
  if (!settings.runFilter.empty() && testMessages.empty()) {
    logging::fatal("No test in " + settings.catalogueFile + " matches -run " + settings.runFilter);
  }

  common::Result<std::optional<signatures::TrustAnchors>> anchors = loadSigningAnchors(testMessages, settings);
  if (!anchors.ok()) logging::fatal(anchors.message());
  const signatures::TrustAnchors* signingAnchors = anchors.value() ? &*anchors.value() : nullptr;

  const SharedIds shared = findSharedIds(testMessages, settings.catalogueFile, platform::fileNamesIgnoreCase());
  for (const std::string& warning : shared.warnings) logging::errorLogger().log(warning);

  logging::printLine("Iniciando testes de " + std::to_string(testMessages.size()) +
                     " mensagens. Resultados:");
  logging::printLine(kSeparator);
  report::VerdictTally results(syntheticLogger, logging::errorLogger(), logNames.detailed, reports.any());
  reports.start(testMessages, results);
  requests::CorrelationBook correlations;
  requests::AnswersSeen answers;
  for (std::size_t i = 0; i < testMessages.size(); ++i) {
    const EntryContext context{shared.rewrittenLater[i], settings.correlation ? &correlations : nullptr,
                               signingAnchors};
    requests::JudgedTest judged = runEntry(*ws, testMessages[i], context, settings, detailedLogger);
    answers.add(judged.answer);
    reports.add(std::move(judged));
  }
  if (answers.anyOutOfOrder()) {
    checkNothingFollowsTheLastAnswer(*ws, settings, answers, settings.correlation ? &correlations : nullptr,
                                     detailedLogger, results.firstUnproven(), reports);
  }

  logging::printLine(kSeparator);
  logging::printLine("Total de testes: " + std::to_string(results.total()));
  logging::printLine("Testes passados: " + std::to_string(results.passed()));
  logging::printLine("Testes com falha: " + std::to_string(results.failed()));
  logging::printLine(kSeparator);
  for (const std::string& line : results.failureLines()) logging::printLine(line);
  if (const std::string notice = results.pairingNotice(); !notice.empty()) logging::printLine(notice);
  logging::printLine("Testes concluídos. Logs detalhados salvos em '" + logNames.detailed +
                     "' e sintéticos em '" + logNames.synthetic + "'.");
  if (results.unwrittenSignedFiles() > 0) {
    logging::errorLogger().log("Warning: " + std::to_string(results.unwrittenSignedFiles()) +
                               " signed files could not be written; see " + logNames.detailed);
  }
  if (settings.goldenMode == config::GoldenMode::kCompare && settings.runFilter.empty()) {
    std::vector<std::string_view> ids;
    ids.reserve(testMessages.size());
    for (const TestMessage& message : testMessages) ids.push_back(message.ID);
    const std::string unused = golden::unusedGoldenWarning(golden::unusedGoldenFiles(settings.goldenFilesDir, ids));
    if (!unused.empty()) logging::errorLogger().log(unused);
  }
  const bool reported = reports.finish();

  // End steps, in the reverse order of the duties taken on; failures ignored.
  ws->close();
  detailedLogFile->close();
  syntheticLogFile->close();
  signer::stopDivoverodProcess(appCmd);

  // A message nobody asked for, or any other problem of the run, makes it
  // fail even when every test passed.
  return results.failed() > 0 || results.discardedUnasked() || !results.problems().empty() || !reported ? 1 : 0;
}

}  // namespace

int run(int argc, char** argv) {
  std::optional<signer::SignerProcess> appCmd;
  try {
    return runTests(argc, argv, appCmd);
  } catch (...) {
    // Before the reports could be set up (reading the options, say).
    logging::fatal("Unexpected error: " + currentExceptionText());
  }
}

}  // namespace driver
