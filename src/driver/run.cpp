#include "driver/run.h"

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "config/options.h"
#include "config/settings.h"
#include "connection/signer_connection.h"
#include "driver/catalogue.h"
#include "driver/entry_run.h"
#include "driver/log_files.h"
#include "logging/fatal.h"
#include "logging/line_logger.h"
#include "platform/files.h"
#include "signer/global_config.h"
#include "signer/launcher.h"
#include "signer/readiness_wait.h"

namespace driver {
namespace {

const std::string kSeparator(52, '=');

/// Creates a log file or ends the run naming which one failed.
std::unique_ptr<platform::OutputFile> createLogFile(const std::string& name, const char* which) {
  common::Result<std::unique_ptr<platform::OutputFile>> file = platform::OutputFile::create(name, 0666);
  if (!file.ok()) logging::fatal(std::string("Failed to create ") + which + " log file: " + file.message());
  return std::move(file).value();
}

}  // namespace

int run(int argc, char** argv) {
  const config::Options options = config::parseCommandLineOrExit(argc, argv);
  signer::loadGlobalConfig(options.testConfigFlag);
  config::selectAddress(options);
  logging::printLine("URL do servidor: " + config::ServerURL);

  // Background mode: the signer is started here and stopped as the last end
  // step, or right after the fatal line if the run ends early.
  std::optional<signer::SignerProcess> appCmd;
  if (options.bgMode) {
    if (common::Status free = signer::checkPortIsFree(config::ServerURL); !free.ok()) {
      logging::fatal(free.message());
    }
    appCmd = signer::startDivoverodProcess(options.wsPort, options.suffix, options.testConfigFlag);
    logging::setFatalCleanup([&appCmd] { signer::stopDivoverodProcess(appCmd); });
    signer::waitForDivoverod(config::ServerURL, *appCmd);
  }

  // Failures to create these directories show later, when files cannot be saved.
  (void)platform::createDirectory(config::SignedFilesDir, 0755);
  if (options.update) {
    logging::printLine("Update mode enabled: Golden files will be updated.");
    (void)platform::createDirectory(config::GoldenFilesDir, 0755);
  }

  const LogFileNames logNames = logFileNames(options.suffix);
  std::unique_ptr<platform::OutputFile> syntheticLogFile = createLogFile(logNames.synthetic, "synthetic");
  std::unique_ptr<platform::OutputFile> detailedLogFile = createLogFile(logNames.detailed, "detailed");
  logging::LineLogger syntheticLogger(*syntheticLogFile, &logging::standardOutput());
  logging::LineLogger detailedLogger(*detailedLogFile);

  common::Result<std::unique_ptr<connection::SignerConnection>> opened =
      connection::SignerConnection::open(config::ServerURL, std::chrono::seconds(config::TestTimeout));
  if (!opened.ok()) logging::fatal(opened.message());
  std::unique_ptr<connection::SignerConnection> ws = std::move(opened).value();

  common::Result<std::vector<TestMessage>> loaded = loadTestMessages(options.testFile);
  if (!loaded.ok()) logging::fatal(loaded.message());
  const std::vector<TestMessage> testMessages = std::move(loaded).value();

  logging::printLine("Iniciando testes de " + std::to_string(testMessages.size()) +
                     " mensagens. Resultados:");
  logging::printLine(kSeparator);
  long long totalTests = 0, testsPassed = 0, testsFailed = 0;
  for (const TestMessage& message : testMessages) {
    ++totalTests;
    if (runEntry(*ws, message, syntheticLogger, detailedLogger, options.update, options.testGolden)) {
      ++testsPassed;
    } else {
      ++testsFailed;
    }
  }

  logging::printLine(kSeparator);
  logging::printLine("Total de testes: " + std::to_string(totalTests));
  logging::printLine("Testes passados: " + std::to_string(testsPassed));
  logging::printLine("Testes com falha: " + std::to_string(testsFailed));
  logging::printLine(kSeparator);
  logging::printLine("Testes concluídos. Logs detalhados salvos em '" + logNames.detailed +
                     "' e sintéticos em '" + logNames.synthetic + "'.");

  // End steps, in the reverse order of the duties taken on; failures ignored.
  ws->close();
  detailedLogFile->close();
  syntheticLogFile->close();
  signer::stopDivoverodProcess(appCmd);
  logging::setFatalCleanup(nullptr);

  return testsFailed > 0 ? 1 : 0;
}

}  // namespace driver
