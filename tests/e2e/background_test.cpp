// Background mode end to end. Each test lays out the directories of a real
// installation in a temporary directory:
//
//   harness/                            testar's working directory
//   tarvel-signer/target/tarvel-signer.jar   (empty: only its presence counts)
//   bin/java                            a fake java, first on PATH
//   records/                            what the fake java saw
//
// The fake java answers "-version" with a chosen text and status, and for a
// launch records its arguments, working directory and process id, then becomes
// (exec) the stand-in signer, so the process testar starts is the one serving
// TLS on the "-Dws=" port, and the one testar must kill at the end.
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <regex>
#include <stop_token>
#include <thread>

#include "e2e/run_fixture.h"
#include "support/ports.h"

namespace {

namespace fs = std::filesystem;
using testing::Contains;
using testing::ElementsAre;
using testing::ElementsAreArray;
using testing::HasSubstr;
using testing::Not;
using testing::StartsWith;

const std::string kSeparator(52, '=');
const std::string kStopLine = "Encerrando Divoverod Tarvel em background...";
const std::string kVerdict = "ID: BG-1, Status: Success, Command: sign";

/// `text` in single quotes for sh.
std::string shellQuoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

/// The fake java. Environment knobs: FAKE_JAVA_VERSION (the "-version" text),
/// FAKE_JAVA_VERSION_STATUS (its exit status), FAKE_JAVA_VERSION_STREAM
/// ("stdout" or stderr, the default), FAKE_JAVA_DELAY (seconds before the
/// signer starts) and FAKE_JAVA_MODE=silent (a signer that never listens).
std::string fakeJavaScript(const fs::path& records, const testsupport::CertificatePair& certificate) {
  return "#!/bin/sh\n"
         "records=" + shellQuoted(records.string()) + "\n"
         "if [ \"$#\" -eq 1 ] && [ \"$1\" = -version ]; then\n"
         "  echo probe >> \"$records/java-probes\"\n"
         "  version='openjdk version \"17.0.2\" 2022-01-18'\n"
         "  [ -n \"${FAKE_JAVA_VERSION+set}\" ] && version=$FAKE_JAVA_VERSION\n"
         "  if [ \"${FAKE_JAVA_VERSION_STREAM:-stderr}\" = stdout ]; then\n"
         "    printf '%s\\n' \"$version\"\n"
         "  else\n"
         "    printf '%s\\n' \"$version\" >&2\n"
         "  fi\n"
         "  exit \"${FAKE_JAVA_VERSION_STATUS:-0}\"\n"
         "fi\n"
         "printf '%s\\n' \"$@\" > \"$records/java-args\"\n"
         "pwd -P > \"$records/java-cwd\"\n"
         "echo $$ >> \"$records/java-pids\"\n"
         "if [ \"${FAKE_JAVA_MODE:-}\" = silent ]; then exec sleep 100000; fi\n"
         "if [ -n \"${FAKE_JAVA_DELAY:-}\" ]; then sleep \"$FAKE_JAVA_DELAY\"; fi\n"
         "STANDIN_CERT=" + shellQuoted(certificate.cert) + " STANDIN_KEY=" + shellQuoted(certificate.key) +
         " exec " + shellQuoted(STANDIN_BINARY) + " \"$@\"\n";
}

/// True while `pid` is a live process: not missing, not a zombie waiting for a
/// parent that no longer reaps it.
bool isAlive(long pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat;
  if (!std::getline(in, stat)) return false;
  const std::size_t nameEnd = stat.rfind(')');  // the command name may hold spaces
  if (nameEnd == std::string::npos || nameEnd + 2 >= stat.size()) return false;
  const char state = stat[nameEnd + 2];
  return state != 'Z' && state != 'X';
}

/// Waits a little for `pid` to die (a kill is not instant); true once it has.
bool endsSoon(long pid) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (isAlive(pid)) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

/// Runs `onExpiry` on its own thread unless destroyed within `limit`.
class Watchdog {
 public:
  Watchdog(std::chrono::seconds limit, std::function<void()> onExpiry)
      : thread_([this, limit, onExpiry = std::move(onExpiry)](std::stop_token stop) {
          std::unique_lock lock(mutex_);
          wake_.wait_for(lock, stop, limit, [&stop] { return stop.stop_requested(); });
          if (!stop.stop_requested()) onExpiry();
        }) {}

 private:
  std::mutex mutex_;
  std::condition_variable_any wake_;
  std::jthread thread_;  // last: starts after, and stops before, what it uses
};

/// Console lines with the synthetic lines' date-time prefixes removed.
std::vector<std::string> consoleLines(const std::string& out) {
  static const std::regex prefix(R"(^\d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2} )");
  std::vector<std::string> lines;
  for (const std::string& line : testsupport::splitLines(out)) lines.push_back(std::regex_replace(line, prefix, ""));
  return lines;
}

/// The one line of the error output, its date-time prefix removed.
std::string fatalLine(const testsupport::ProcessOutcome& outcome) {
  const std::vector<std::string> lines = testsupport::stripTimestamps(outcome.err);
  EXPECT_EQ(lines.size(), 1u) << outcome.err;
  return lines.empty() ? "" : lines[0];
}

class BackgroundModeTest : public testing::Test {
 protected:
  void SetUp() override {
    harness_ = root_.path() / "harness";
    signerDir_ = root_.path() / "tarvel-signer";
    records_ = root_.path() / "records";
    fs::create_directories(harness_);
    fs::create_directories(records_);
    testsupport::writeTextFile(signerDir_ / "target" / "tarvel-signer.jar", "");
    const fs::path java = root_.path() / "bin" / "java";
    testsupport::writeTextFile(java, fakeJavaScript(records_, testsupport::serverCertificate()));
    fs::permissions(java, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
    testsupport::writeTextFile(harness_ / "cat.json", "[" + e2e::scriptedEntry("BG-1", "{}") + "]");

    port_ = std::to_string(testsupport::unusedLoopbackPort());
    const char* path = std::getenv("PATH");
    environment_ = {"SSL_CERT_FILE=" + testsupport::caFile(),
                    "PATH=" + (root_.path() / "bin").string() + ":" + (path ? path : "/usr/bin:/bin")};
  }

  void TearDown() override { killLeftoverSigners(); }

  /// A run that went wrong may leave signers running: kill every one the fake
  /// java recorded whose process id still belongs to a process in our signer
  /// directory.
  void killLeftoverSigners() const {
    std::error_code ec;
    const fs::path signerDir = fs::canonical(signerDir_, ec);
    for (const long pid : javaPids()) {
      if (!isAlive(pid)) continue;
      const fs::path cwd = fs::read_symlink("/proc/" + std::to_string(pid) + "/cwd", ec);
      if (!ec && cwd == signerDir) ::kill(static_cast<pid_t>(pid), SIGKILL);
    }
  }

  /// Runs testar in harness/ with exactly `args`. A signer that writes to
  /// testar's console holds its pipes open after testar is gone (killed on
  /// timeout, or ended without stopping it), so the run is only over once that
  /// signer is killed too.
  testsupport::ProcessOutcome runTestar(const std::vector<std::string>& args, int timeoutSeconds = 60) {
    testsupport::RunOptions options;
    options.workingDirectory = harness_.string();
    options.extraEnvironment = environment_;
    options.timeoutSeconds = timeoutSeconds;
    std::atomic<bool> expired = false;
    testsupport::ProcessOutcome outcome;
    {
      Watchdog watchdog(std::chrono::seconds(timeoutSeconds + 5), [this, &expired] {
        expired = true;
        killLeftoverSigners();
      });
      outcome = testsupport::runProcess(TESTAR_BINARY, args, options);
    }
    EXPECT_FALSE(expired) << "the run's output stayed open until its signer was killed";
    return outcome;
  }

  /// Runs testar -bg -ws PORT -t cat.json followed by `args`.
  testsupport::ProcessOutcome runBackground(const std::vector<std::string>& args = {},
                                            int timeoutSeconds = 60) {
    std::vector<std::string> all = {"-bg", "-ws", port_, "-t", "cat.json"};
    all.insert(all.end(), args.begin(), args.end());
    return runTestar(all, timeoutSeconds);
  }

  /// Sets "NAME=value" for the runs that follow, replacing an earlier NAME.
  void setEnvironment(const std::string& entry) {
    const std::string name = entry.substr(0, entry.find('=') + 1);
    std::erase_if(environment_, [&](const std::string& e) { return e.compare(0, name.size(), name) == 0; });
    environment_.push_back(entry);
  }

  /// The arguments of the launch, one per line as the fake java wrote them.
  std::vector<std::string> javaArguments() const {
    return testsupport::splitLines(testsupport::readTextFile(records_ / "java-args"));
  }
  bool javaLaunched() const { return fs::exists(records_ / "java-args"); }
  std::string javaWorkingDirectory() const {
    const auto lines = testsupport::splitLines(testsupport::readTextFile(records_ / "java-cwd"));
    return lines.empty() ? "" : lines[0];
  }
  /// The process ids of every launch so far, in order.
  std::vector<long> javaPids() const {
    std::vector<long> pids;
    for (const std::string& line : testsupport::splitLines(testsupport::readTextFile(records_ / "java-pids"))) {
      pids.push_back(std::stol(line));
    }
    return pids;
  }
  /// The last launched signer's process id; -1 when none was launched.
  long javaPid() const {
    const std::vector<long> pids = javaPids();
    return pids.empty() ? -1 : pids.back();
  }
  int versionProbes() const {
    return static_cast<int>(testsupport::splitLines(testsupport::readTextFile(records_ / "java-probes")).size());
  }

  std::string harnessFile(const std::string& name) const { return testsupport::readTextFile(harness_ / name); }
  /// harness/`name` made absolute the way the platform does it (symbolic links resolved).
  std::string absoluteInHarness(const std::string& name) const { return (fs::canonical(harness_) / name).string(); }

  std::string url() const { return "wss://127.0.0.1:" + port_ + "/signer/"; }

  testsupport::TempDir root_;
  fs::path harness_, signerDir_, records_;
  std::string port_;
  std::vector<std::string> environment_;
};

TEST_F(BackgroundModeTest, Java17WithTestConfigLaunchesTheSignerRunsAndStopsIt) {
  testsupport::writeTextFile(harness_ / "cfg.json", R"({"guiHeadless":true})");
  const std::string config = absoluteInHarness("cfg.json");

  auto outcome = runBackground({"-test-config", "cfg.json"});

  EXPECT_EQ(outcome.exitStatus, 0) << outcome.err;
  EXPECT_EQ(outcome.err, "");
  EXPECT_THAT(javaArguments(), ElementsAre("-Dfile.encoding=UTF-8", "-Duser.timezone=GMT-3", "-Xms256m",
                                           "-Xmx2048m", "-Dws=" + port_,
                                           "--add-modules=jdk.crypto.cryptoki",
                                           "--add-exports=jdk.crypto.cryptoki/sun.security.pkcs11.wrapper=ALL-UNNAMED",
                                           "--add-exports=jdk.crypto.cryptoki/sun.security.pkcs11=ALL-UNNAMED",
                                           "--add-opens=java.base/java.lang=ALL-UNNAMED",
                                           "--add-opens=java.base/java.util=ALL-UNNAMED",
                                           "--add-opens=java.desktop/javax.swing=ALL-UNNAMED",
                                           "--add-opens=java.base/sun.security.x509=ALL-UNNAMED", "-jar",
                                           "target/tarvel-signer.jar", "-bg", "-test-config", config));
  EXPECT_EQ(javaWorkingDirectory(), fs::canonical(signerDir_).string());
  EXPECT_EQ(versionProbes(), 1);

  std::vector<std::string> expected = {
      "Configuração global carregada de: cfg.json",
      "Usando porta WebSocket customizada: " + port_,
      "URL do servidor: " + url(),
      "Usando configurações de teste via flag: " + config,
      "Iniciando Divoverod Tarvel em background...",
      "Aguardando inicialização do servidor...",
      "Servidor está pronto para conexões!",
      "Iniciando testes de 1 mensagens. Resultados:",
      kSeparator,
      kVerdict,
  };
  for (const std::string& line : e2e::summary(1, 1, 0)) expected.push_back(line);
  expected.push_back(kStopLine);
  EXPECT_THAT(consoleLines(outcome.out), ElementsAreArray(expected));

  EXPECT_TRUE(endsSoon(javaPid())) << "the signer outlived the run";
  // The signer's own output went to its log file in the harness directory.
  const auto signerLog = testsupport::splitLines(harnessFile("divoverod-bg.log"));
  EXPECT_THAT(signerLog, Contains("test-config: " + config));
  EXPECT_THAT(signerLog, Contains("standin-signer: listening on 127.0.0.1:" + port_));
}

TEST_F(BackgroundModeTest, Java8WithoutTestConfigAndASuffixWritesItsOwnSignerLog) {
  setEnvironment("FAKE_JAVA_VERSION=java version \"1.8.0_202\"");
  // Left by an earlier run with the same suffix: emptied, not appended to.
  testsupport::writeTextFile(harness_ / "divoverod-bg-S.log", std::string(4096, 'x') + "\nstale line\n");

  auto outcome = runBackground({"-suffix", "S"});

  EXPECT_EQ(outcome.exitStatus, 0) << outcome.err;
  EXPECT_THAT(javaArguments(), ElementsAre("-Dfile.encoding=UTF-8", "-Duser.timezone=GMT-3", "-Xms256m",
                                           "-Xmx2048m", "-Dws=" + port_, "-jar", "target/tarvel-signer.jar",
                                           "-bg"));
  const auto lines = consoleLines(outcome.out);
  EXPECT_THAT(lines, Not(Contains(StartsWith("Usando configurações de teste"))));
  EXPECT_THAT(lines, Not(Contains(StartsWith("Configuração global"))));
  EXPECT_THAT(lines, Contains(kVerdict));
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), kStopLine);

  EXPECT_FALSE(fs::exists(harness_ / "divoverod-bg.log"));
  EXPECT_THAT(testsupport::splitLines(harnessFile("divoverod-bg-S.log")),
              ElementsAre("standin-signer: listening on 127.0.0.1:" + port_));
  EXPECT_TRUE(endsSoon(javaPid()));
}

TEST_F(BackgroundModeTest, VersionProbeDecidesTheModuleOptions) {
  struct Case {
    const char* name;
    const char* stream;
    const char* version;
    int status;
    std::size_t arguments;  // 15 with the module options, 8 without
  };
  const Case cases[] = {
      {"version on standard output", "stdout", "openjdk version \"11.0.2\" 2019-01-15", 0, 15},
      {"failure status, output ignored", "stderr", "openjdk version \"17.0.2\" 2022-01-18", 1, 8},
      {"no quoted version", "stderr", "openjdk 21.0.1", 0, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    setEnvironment(std::string("FAKE_JAVA_VERSION_STREAM=") + c.stream);
    setEnvironment(std::string("FAKE_JAVA_VERSION=") + c.version);
    setEnvironment("FAKE_JAVA_VERSION_STATUS=" + std::to_string(c.status));

    auto outcome = runBackground();

    EXPECT_EQ(outcome.exitStatus, 0) << outcome.err;
    const auto args = javaArguments();
    EXPECT_EQ(args.size(), c.arguments) << testing::PrintToString(args);
    EXPECT_EQ(std::count(args.begin(), args.end(), "--add-modules=jdk.crypto.cryptoki"), c.arguments == 15 ? 1 : 0);
    EXPECT_TRUE(endsSoon(javaPid()));
    killLeftoverSigners();  // the next case listens on the same port
  }
}

TEST_F(BackgroundModeTest, MissingTestConfigIsStillPassedAbsoluteButNotLoaded) {
  const std::string config = absoluteInHarness("absent.json");

  auto outcome = runBackground({"-test-config", "absent.json"});

  EXPECT_EQ(outcome.exitStatus, 0) << outcome.err;
  const auto lines = consoleLines(outcome.out);
  EXPECT_THAT(lines, Not(Contains(StartsWith("Configuração global"))));
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[0], "Usando porta WebSocket customizada: " + port_);
  EXPECT_EQ(lines[2], "Usando configurações de teste via flag: " + config);
  const auto args = javaArguments();
  ASSERT_EQ(args.size(), 17u);
  EXPECT_THAT(std::vector<std::string>(args.end() - 5, args.end()),
              ElementsAre("-jar", "target/tarvel-signer.jar", "-bg", "-test-config", config));
  EXPECT_THAT(testsupport::splitLines(harnessFile("divoverod-bg.log")), Contains("test-config: " + config));
}

TEST_F(BackgroundModeTest, MissingJarEndsTheRunBeforeJavaIsTouched) {
  struct Case {
    const char* name;
    fs::path removed;
  };
  const Case cases[] = {
      {"jar file missing", signerDir_ / "target" / "tarvel-signer.jar"},
      {"signer project missing", signerDir_},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(c.removed);

    auto outcome = runBackground();

    EXPECT_EQ(outcome.exitStatus, 1);
    EXPECT_EQ(fatalLine(outcome), "Jar file not found at target/tarvel-signer.jar. Please build the project first.");
    EXPECT_THAT(consoleLines(outcome.out),
                ElementsAre("Usando porta WebSocket customizada: " + port_, "URL do servidor: " + url()));
    EXPECT_EQ(versionProbes(), 0);
    EXPECT_FALSE(javaLaunched());
    EXPECT_FALSE(fs::exists(harness_ / "divoverod-bg.log"));
  }
}

TEST_F(BackgroundModeTest, JavaThatCannotBeStartedEndsTheRunWithNothingToStop) {
  // PATH names only a directory of ours, which may hold a java that cannot run.
  struct Case {
    const char* name;
    bool nonExecutableJava;
  };
  const Case cases[] = {{"no java on PATH", false}, {"java not executable", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::TempDir searchDir;
    if (c.nonExecutableJava) {
      testsupport::writeTextFile(searchDir.path() / "java", "#!/bin/sh\nexit 0\n");
      fs::permissions(searchDir.path() / "java", fs::perms::owner_read | fs::perms::owner_write);
    }
    setEnvironment("PATH=" + searchDir.path().string());

    auto outcome = runBackground();

    EXPECT_EQ(outcome.exitStatus, 1);
    const std::string fatal = fatalLine(outcome);
    EXPECT_THAT(fatal, StartsWith("Failed to start Divoverod: "));
    EXPECT_THAT(fatal, HasSubstr("java"));
    EXPECT_THAT(consoleLines(outcome.out),
                ElementsAre("Usando porta WebSocket customizada: " + port_, "URL do servidor: " + url(),
                            "Iniciando Divoverod Tarvel em background..."));
    EXPECT_FALSE(javaLaunched());
  }
}

TEST_F(BackgroundModeTest, FatalErrorAfterTheLaunchStillStopsTheSigner) {
  auto outcome = runTestar({"-bg", "-ws", port_, "-t", "missing.json"});

  EXPECT_EQ(outcome.exitStatus, 1);
  EXPECT_THAT(fatalLine(outcome), StartsWith("Error reading test messages file: "));
  EXPECT_THAT(consoleLines(outcome.out),
              ElementsAre("Usando porta WebSocket customizada: " + port_, "URL do servidor: " + url(),
                          "Iniciando Divoverod Tarvel em background...", "Aguardando inicialização do servidor...",
                          "Servidor está pronto para conexões!", kStopLine));
  ASSERT_TRUE(javaLaunched());
  EXPECT_TRUE(endsSoon(javaPid())) << "the signer outlived the fatal error";
}

TEST_F(BackgroundModeTest, SignerThatStartsLateIsWaitedFor) {
  setEnvironment("FAKE_JAVA_DELAY=2");

  auto outcome = runBackground();

  EXPECT_EQ(outcome.exitStatus, 0) << outcome.err;
  EXPECT_EQ(outcome.err, "");
  const auto lines = consoleLines(outcome.out);
  ASSERT_GE(lines.size(), 7u);
  EXPECT_THAT(std::vector<std::string>(lines.begin() + 3, lines.begin() + 7),
              ElementsAre("Aguardando inicialização do servidor...", "Servidor está pronto para conexões!",
                          "Iniciando testes de 1 mensagens. Resultados:", kSeparator));
  EXPECT_THAT(lines, Contains(kVerdict));
  EXPECT_EQ(lines.back(), kStopLine);
  EXPECT_TRUE(endsSoon(javaPid()));
}

// Slow: thirty refused attempts one second apart.
TEST_F(BackgroundModeTest, SignerThatNeverAnswersEndsTheRunAfterThirtyAttempts) {
  setEnvironment("FAKE_JAVA_MODE=silent");

  const auto start = std::chrono::steady_clock::now();
  auto outcome = runBackground({}, 150);
  const auto elapsed = std::chrono::steady_clock::now() - start;

  EXPECT_EQ(outcome.exitStatus, 1);
  const std::string fatal = fatalLine(outcome);
  EXPECT_THAT(fatal, StartsWith("Divoverod did not start in time (30s). Last error: "));
  EXPECT_THAT(fatal, HasSubstr("refused"));
  EXPECT_THAT(consoleLines(outcome.out),
              ElementsAre("Usando porta WebSocket customizada: " + port_, "URL do servidor: " + url(),
                          "Iniciando Divoverod Tarvel em background...", "Aguardando inicialização do servidor...",
                          kStopLine));
  // Thirty pauses of a second each: the wait cannot have given up earlier.
  EXPECT_GE(elapsed, std::chrono::seconds(30));
  ASSERT_TRUE(javaLaunched());
  EXPECT_TRUE(endsSoon(javaPid())) << "the silent signer outlived the run";
}

TEST_F(BackgroundModeTest, SignerLogNameTakenByADirectorySendsItsOutputToTheConsole) {
  fs::create_directory(harness_ / "divoverod-bg.log");
  testsupport::writeTextFile(harness_ / "cfg.json", "{}");
  const std::string config = absoluteInHarness("cfg.json");

  auto outcome = runBackground({"-test-config", "cfg.json"});

  EXPECT_EQ(outcome.exitStatus, 0) << outcome.err;
  const auto lines = consoleLines(outcome.out);
  // The signer announces its test configuration before it listens, so its
  // line comes between the launch and the end of the wait.
  const auto launched = std::find(lines.begin(), lines.end(), "Iniciando Divoverod Tarvel em background...");
  const auto announced = std::find(lines.begin(), lines.end(), "test-config: " + config);
  const auto ready = std::find(lines.begin(), lines.end(), "Servidor está pronto para conexões!");
  ASSERT_NE(announced, lines.end()) << outcome.out;
  EXPECT_LT(launched, announced);
  EXPECT_LT(announced, ready);
  EXPECT_THAT(testsupport::splitLines(outcome.err), Contains("standin-signer: listening on 127.0.0.1:" + port_));
  EXPECT_TRUE(fs::is_directory(harness_ / "divoverod-bg.log"));
  EXPECT_TRUE(fs::is_empty(harness_ / "divoverod-bg.log"));
  EXPECT_TRUE(endsSoon(javaPid()));
}

}  // namespace
