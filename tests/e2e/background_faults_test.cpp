// Background mode when things go wrong around the signer: another program on
// its port, a java that ends before it is ready or hangs on "-version", a
// parent that ignores child processes, and testar interrupted or writing to a
// closed pipe. Whatever happens, the signer testar started never outlives it.
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "e2e/background_fixture.h"
#include "support/ports.h"
#include "support/testar_command.h"
#include "support/wine.h"

namespace {

namespace fs = std::filesystem;
using e2e::BackgroundModeTest;
using e2e::consoleLines;
using e2e::fatalLine;
using e2e::kCatalogueVerdict;
using e2e::kStopLine;
using testing::Contains;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::StartsWith;

TEST_F(BackgroundModeTest, PortAlreadyInUseEndsTheRunWithoutLaunching) {
  testsupport::StandinSigner other;  // another signer, already listening
  port_ = std::to_string(other.port());

  auto outcome = runBackground();

  EXPECT_EQ(outcome.exitStatus, 1);
  EXPECT_EQ(fatalLine(outcome), "Port " + port_ +
                                    " is already in use; stop the program that holds it or choose "
                                    "another port with -ws");
  EXPECT_THAT(consoleLines(outcome.out),
              ElementsAre("Usando porta WebSocket customizada: " + port_, "URL do servidor: " + url()));
  EXPECT_FALSE(javaLaunched());
  EXPECT_EQ(versionProbes(), 0);
}

TEST_F(BackgroundModeTest, JavaThatEndsBeforeTheSignerIsReadyEndsTheWaitAtOnce) {
  struct Case {
    const char* name;
    const char* mode;
    const char* exitStatus;
    const char* how;
  };
  const Case cases[] = {
      {"corrupt jar: java exits at once", "exit", "1", "exit status 1"},
      {"java exits with its own status", "exit", "3", "exit status 3"},
      // Its child answers on the port, but our signer is gone: not the signer we started.
      {"something else answers after our signer ended", "orphan", "", "exit status 4"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    setEnvironment(std::string("FAKE_JAVA_MODE=") + c.mode);
    setEnvironment(std::string("FAKE_JAVA_EXIT_STATUS=") + c.exitStatus);

    const auto start = std::chrono::steady_clock::now();
    auto outcome = runBackground();
    const auto elapsed = std::chrono::steady_clock::now() - start;

    EXPECT_EQ(outcome.exitStatus, 1);
    EXPECT_EQ(fatalLine(outcome), std::string("Divoverod exited before it was ready (") + c.how +
                                      "); its output is in divoverod-bg.log");
    const auto lines = consoleLines(outcome.out);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), kStopLine);
    EXPECT_THAT(lines, testing::Not(Contains(StartsWith("Iniciando testes"))));
    // Not the thirty attempts a signer that never answers costs.
    EXPECT_LT(elapsed, std::chrono::seconds(15));
    if (std::string(c.mode) == "exit") {
      EXPECT_THAT(harnessFile("divoverod-bg.log"), HasSubstr("Invalid or corrupt jarfile"));
    }
    killLeftoverSigners();
  }
}

// Slow: the probe is given ten seconds.
TEST_F(BackgroundModeTest, VersionProbeThatNeverEndsIsKilledAndTreatedAsUnreadable) {
  setEnvironment("FAKE_JAVA_VERSION_MODE=hang");

  auto outcome = runBackground({}, 90);

  EXPECT_EQ(outcome.exitStatus, 0) << outcome.err;
  EXPECT_EQ(javaArguments().size(), 8u) << "the module options need a version that was read";
  EXPECT_THAT(consoleLines(outcome.out), Contains(kCatalogueVerdict));
  EXPECT_TRUE(signerEndsSoon());
}

TEST_F(BackgroundModeTest, ParentThatIgnoresChildProcessesBreaksNeitherTheProbeNorTheStop) {
  testsupport::RunOptions options;
  options.ignoredSignals = {SIGCHLD};

  auto outcome = runBackground({}, 60, options);

  EXPECT_EQ(outcome.exitStatus, 0) << outcome.err;
  EXPECT_EQ(javaArguments().size(), 15u) << "the version probe failed";
  const auto lines = consoleLines(outcome.out);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), kStopLine);
  EXPECT_TRUE(signerEndsSoon());
}

struct InterruptCase {
  const char* name;
  int signal;
};

/// Where testar is when a signal reaches it.
enum class Moment {
  kAwaitingTheAnswer,  ///< The signer has the test's request.
  kAwaitingASilentSigner,  ///< The signer never answers, and testar waits for it to be ready.
};

/// Background runs that a signal reaches while testar waits.
class SignalledRunTest : public BackgroundModeTest {
 protected:
  /// Runs one test that the stand-in answers only after ten seconds, with
  /// `arguments`, and sends `signal` to testar (`times` times, a millisecond
  /// apart) once it is at `moment`; the test fails if it never gets there.
  testsupport::ProcessOutcome runSignalled(int signal, std::vector<std::string> arguments = {}, int times = 1,
                                           Moment moment = Moment::kAwaitingTheAnswer) {
    testsupport::writeTextFile(
        harness_ / "cat.json",
        R"([{"id":"SLOW","messageContent":{"command":"sign","type":"text","standin":{"delayMs":10000}}}])");
    testsupport::RunOptions options;
    options.printed = std::make_shared<testsupport::PrintedOutput>();
    std::unique_ptr<testsupport::MuteTcpListener> mute;
    if (moment == Moment::kAwaitingASilentSigner) {
      if (testsupport::testarUnderWine()) {
        // Not while testar.exe may be in its first use of the ROOT store
        // (wine8::kKilledDuringRootImport): its java relays to a peer that
        // never answers, whose first connection comes after that use.
        mute = std::make_unique<testsupport::MuteTcpListener>();
        setEnvironment("FAKE_JAVA_MODE=");
        setEnvironment("FAKE_JAVA_SIGNER_PORT=" + std::to_string(mute->port()));
      } else {
        setEnvironment("FAKE_JAVA_MODE=silent");
      }
    }
    bool reached = false;
    std::jthread sender;
    options.onStarted = [&, printed = options.printed](long testar) {
      sender = std::jthread([this, &reached, &mute, printed, testar, signal, times, moment] {
        const bool waiting = moment == Moment::kAwaitingTheAnswer ||
                             printed->waitForLine("Aguardando inicialização do servidor...");
        reached = waiting && (moment == Moment::kAwaitingTheAnswer ? waitForSignerRequest()
                              : mute                                ? mute->waitForConnection()
                                                                    : waitForJavaLaunch());
        for (int i = 0; i < times; ++i) {
          if (i > 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
          ::kill(static_cast<pid_t>(testar), signal);
        }
      });
    };
    auto outcome = runBackground(std::move(arguments), 60, options);
    if (sender.joinable()) sender.join();
    EXPECT_TRUE(reached) << "testar never got where the signal was to reach it: " << outcome.out;
    return outcome;
  }
};

class InterruptTest : public SignalledRunTest, public testing::WithParamInterface<InterruptCase> {};

TEST_P(InterruptTest, StopsTheSignerThenEndsAsTheSignalWould) {
  auto outcome = runSignalled(GetParam().signal, {"-junit", "report.xml", "-html", "report.html"});

  const auto lines = consoleLines(outcome.out);
  ASSERT_FALSE(lines.empty());
  if (testsupport::testarUnderWine() && GetParam().signal != SIGINT) {
    // Wine ends a Windows program at SIGTERM and SIGHUP as TerminateProcess
    // would, with no console event: no stop line can be printed, no report
    // written, and the job object that holds the signer ends it with testar.
    EXPECT_EQ(outcome.exitStatus, 128 + GetParam().signal) << outcome.err;
    EXPECT_NE(lines.back(), kStopLine);
    EXPECT_FALSE(fs::exists(harness_ / "report.xml"));
  } else {
    if (testsupport::testarUnderWine()) {
      // SIGINT reaches testar.exe as Ctrl-C, which ends it with
      // STATUS_CONTROL_C_EXIT; Wine passes on the low byte of that status.
      EXPECT_EQ(outcome.exitStatus, 0xC000013A & 0xFF) << outcome.err;
    } else {
      EXPECT_EQ(outcome.exitStatus, 128 + GetParam().signal) << outcome.err;
    }
    EXPECT_EQ(lines.back(), kStopLine);
    // The reports of the tests that ran: SLOW did not.
    EXPECT_THAT(harnessFile("report.xml"), HasSubstr("<testcase name=\"SLOW\" classname=\"sign\" time=\"0.000\">\n"
                                                      "    <skipped message=\"not run: the run was interrupted\"/>"));
    EXPECT_THAT(harnessFile("report.html"), HasSubstr("<title>testar: 0 failed, 0 passed, 1 not run</title>"));
  }
  EXPECT_THAT(lines, Contains("Iniciando testes de 1 mensagens. Resultados:"));
  ASSERT_TRUE(javaLaunched());
  EXPECT_TRUE(signerEndsSoon()) << "the signer outlived testar";
}

INSTANTIATE_TEST_SUITE_P(Signals, InterruptTest,
                         testing::Values(InterruptCase{"Interrupt", SIGINT}, InterruptCase{"Terminate", SIGTERM},
                                         InterruptCase{"HangUp", SIGHUP}),
                         [](const testing::TestParamInfo<InterruptCase>& info) { return info.param.name; });

TEST_F(SignalledRunTest, InterruptedBeforeItsTestsTheRunStillReplacesTheReports) {
  // The signer never answers: the interruption comes while testar waits for
  // it. An earlier run's reports must not survive to be read as this one's.
  testsupport::writeTextFile(harness_ / "report.xml", "earlier run");
  testsupport::writeTextFile(harness_ / "report.html", "earlier run");
  auto outcome = runSignalled(SIGINT, {"-junit", "report.xml", "-html", "report.html"}, 1, Moment::kAwaitingASilentSigner);

  EXPECT_EQ(outcome.exitStatus, testsupport::testarUnderWine() ? (0xC000013A & 0xFF) : 128 + SIGINT) << outcome.err;
  EXPECT_THAT(consoleLines(outcome.out), Not(Contains(HasSubstr("Iniciando testes"))));
  EXPECT_THAT(harnessFile("report.xml"),
              HasSubstr("<testsuite name=\"testar\" tests=\"1\" failures=\"1\" errors=\"0\" skipped=\"0\""));
  EXPECT_THAT(harnessFile("report.xml"),
              HasSubstr("<failure message=\"the run was interrupted before its tests started\" type=\"Interrupted\""));
  EXPECT_THAT(harnessFile("report.html"), HasSubstr("The run was interrupted before its tests started."));
  ASSERT_TRUE(javaLaunched());
  EXPECT_TRUE(signerEndsSoon()) << "the signer outlived testar";
}

TEST_F(SignalledRunTest, SecondInterruptionWhileTheReportsAreWrittenStillStopsTheSigner) {
  // The second Ctrl-C ends testar at once, whether the reports were done or
  // not; the signer is stopped all the same, and nothing hangs.
  const auto started = std::chrono::steady_clock::now();
  auto outcome = runSignalled(SIGINT, {"-junit", "report.xml", "-html", "report.html"}, 2);

  EXPECT_EQ(outcome.exitStatus, testsupport::testarUnderWine() ? (0xC000013A & 0xFF) : 128 + SIGINT) << outcome.err;
  EXPECT_EQ(consoleLines(outcome.out).back(), kStopLine) << outcome.out;
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(9)) << "testar waited for the slow answer";
  ASSERT_TRUE(javaLaunched());
  EXPECT_TRUE(signerEndsSoon()) << "the signer outlived testar";
}

TEST_F(SignalledRunTest, SignerEndsWithATestarThatIsKilledOutright) {
  // SIGKILL (or the OOM killer) gives testar no chance to stop the signer;
  // the system ends it with testar, or the next run meets "port in use".
  auto outcome = runSignalled(SIGKILL);

  EXPECT_EQ(outcome.exitStatus, 128 + SIGKILL) << outcome.err;
  EXPECT_THAT(consoleLines(outcome.out), Contains("Iniciando testes de 1 mensagens. Resultados:"));
  ASSERT_TRUE(javaLaunched());
  EXPECT_TRUE(signerEndsSoon()) << "the signer outlived testar";
}

TEST_F(BackgroundModeTest, ConsoleClosedEarlyIsAFailedWriteAndTheRunCompletes) {
  // testar | head -c 10: the reader goes away after the first bytes.
  testsupport::writeTextFile(harness_ / "cat.json",
                             "[" + e2e::scriptedEntry("A", "{}") + "," + e2e::scriptedEntry("B", "{}") + "]");
  const std::string command = "set -o pipefail; " + testsupport::testarShellCommand() + " -bg -ws " + port_ +
                              " -t cat.json | head -c 10 >/dev/null; echo \"testar exit ${PIPESTATUS[0]}\" >&2";
  testsupport::RunOptions options;
  options.workingDirectory = harness_.string();
  options.extraEnvironment = environment_;
  auto outcome = testsupport::runProcess("/bin/bash", {"-c", command}, options);

  EXPECT_THAT(outcome.err, HasSubstr("testar exit 0"));
  EXPECT_THAT(testsupport::stripTimestamps(harnessFile("synthetic.log")),
              ElementsAre("ID: A, Status: Success, Command: sign", "ID: B, Status: Success, Command: sign"));
  ASSERT_TRUE(javaLaunched());
  EXPECT_TRUE(signerEndsSoon()) << "the signer outlived the run";
}

}  // namespace
