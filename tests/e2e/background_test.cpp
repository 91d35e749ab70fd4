// Background mode end to end: the launch, the argument list, the signer log
// file, the readiness wait and the stop, against a fake java that becomes the
// stand-in signer (see background_fixture.h).
#include <algorithm>
#include <chrono>
#include <filesystem>

#include "e2e/background_fixture.h"
#include "support/java_arguments.h"

namespace {

namespace fs = std::filesystem;
using e2e::BackgroundModeTest;
using e2e::consoleLines;
using e2e::fatalLine;
using e2e::kCatalogueVerdict;
using e2e::kStopLine;
using testing::Contains;
using testing::ElementsAre;
using testing::ElementsAreArray;
using testing::HasSubstr;
using testing::Not;
using testing::StartsWith;
using testsupport::expectedJavaArguments;
using testsupport::ModuleOptions;

// Parentheses matter here: they build 52 equals signs, while braces would pick the
// initializer-list constructor and give the two characters "4=".
const std::string kSeparator(52, '=');

// Compares the whole console transcript with an exact list, so one extra, missing or moved line
// fails it. The other tests check only the parts where their run differs.
TEST_F(BackgroundModeTest, Java17WithTestConfigLaunchesTheSignerRunsAndStopsIt) {
  testsupport::writeTextFile(harness_ / "cfg.json", R"({"guiHeadless":true})");
  const std::string config = absoluteInHarness("cfg.json");

  auto outcome = runBackground({"-test-config", "cfg.json"});

  EXPECT_EQ(outcome.exitStatus, 0) << outcome.err;
  // The signer also writes to its error output, so an empty error stream here shows that nothing
  // of it leaked through testar.
  EXPECT_EQ(outcome.err, "");
  // With the module options and a test configuration the launch has 17 arguments: the usual 15,
  // then "-test-config" and the absolute path.
  EXPECT_THAT(javaArguments(), ElementsAreArray(expectedJavaArguments(port_, ModuleOptions::kWith, config)));
  // The jar is passed as the relative path target/tarvel-signer.jar, which java can find only when
  // started in the signer directory. The expected path is canonical because a process sees its
  // working directory with symbolic links resolved.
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
      kCatalogueVerdict,
  };
  // The summary comes before the stop line: the signer is stopped only after the results are out.
  for (const std::string& line : e2e::summary(1, 1, 0)) expected.push_back(line);
  expected.push_back(kStopLine);
  EXPECT_THAT(consoleLines(outcome.out), ElementsAreArray(expected));

  EXPECT_TRUE(signerEndsSoon()) << "the signer outlived the run";
  // The signer's own output went to its log file in the harness directory.
  const auto signerLog = testsupport::splitLines(harnessFile("divoverod-bg.log"));
  EXPECT_THAT(signerLog, Contains("test-config: " + config));
  EXPECT_THAT(signerLog, Contains("standin-signer: listening on 127.0.0.1:" + port_));
}

// Covers the other side of two choices: a quoted version of "1.8.0_202" leaves the module options
// out, and "-suffix S" turns divoverod-bg.log into divoverod-bg-S.log.
TEST_F(BackgroundModeTest, Java8WithoutTestConfigAndASuffixWritesItsOwnSignerLog) {
  setEnvironment("FAKE_JAVA_VERSION=java version \"1.8.0_202\"");
  // Left by an earlier run with the same suffix: emptied, not appended to.
  testsupport::writeTextFile(harness_ / "divoverod-bg-S.log", std::string(4096, 'x') + "\nstale line\n");

  auto outcome = runBackground({"-suffix", "S"});

  EXPECT_EQ(outcome.exitStatus, 0) << outcome.err;
  EXPECT_THAT(javaArguments(), ElementsAreArray(expectedJavaArguments(port_, ModuleOptions::kWithout)));
  const auto lines = consoleLines(outcome.out);
  // Neither configuration line may appear when the flag is absent.
  EXPECT_THAT(lines, Not(Contains(StartsWith("Usando configurações de teste"))));
  EXPECT_THAT(lines, Not(Contains(StartsWith("Configuração global"))));
  EXPECT_THAT(lines, Contains(kCatalogueVerdict));
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), kStopLine);

  // The suffixed log replaces the default one; a run must not write both.
  EXPECT_FALSE(fs::exists(harness_ / "divoverod-bg.log"));
  // ElementsAre allows exactly one line. The old content is far longer than the new, so a log
  // overwritten from the start without being emptied would still show a tail of it and fail here.
  EXPECT_THAT(testsupport::splitLines(harnessFile("divoverod-bg-S.log")),
              ElementsAre("standin-signer: listening on 127.0.0.1:" + port_));
  EXPECT_TRUE(signerEndsSoon());
}

TEST_F(BackgroundModeTest, VersionProbeDecidesTheModuleOptions) {
  struct Case {
    const char* name;
    const char* stream;
    const char* version;
    int status;
    std::size_t arguments;  // 15 with the module options, 8 without
  };
  // Each row isolates one rule: the version is also read from standard output; a probe that exits
  // with 1 counts for nothing, even though its text names 17.0.2; and a version without quotes,
  // 21.0.1, is treated as unknown. Both doubtful cases fall back to the 8 arguments without module
  // options.
  const Case cases[] = {
      {"version on standard output", "stdout", "openjdk version \"11.0.2\" 2019-01-15", 0, 15},
      {"failure status, output ignored", "stderr", "openjdk version \"17.0.2\" 2022-01-18", 1, 8},
      {"no quoted version", "stderr", "openjdk 21.0.1", 0, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // All three knobs are set in every round because settings last for the runs that follow:
    // without this, the status 1 of the second case would still apply to the third.
    setEnvironment(std::string("FAKE_JAVA_VERSION_STREAM=") + c.stream);
    setEnvironment(std::string("FAKE_JAVA_VERSION=") + c.version);
    setEnvironment("FAKE_JAVA_VERSION_STATUS=" + std::to_string(c.status));

    auto outcome = runBackground();

    EXPECT_EQ(outcome.exitStatus, 0) << outcome.err;
    const auto args = javaArguments();
    EXPECT_EQ(args.size(), c.arguments) << testing::PrintToString(args);
    // The count alone could match by accident, so one of the module options is looked for by name:
    // present once among 15 arguments, absent among 8.
    EXPECT_EQ(std::count(args.begin(), args.end(), "--add-modules=jdk.crypto.cryptoki"), c.arguments == 15 ? 1 : 0);
    EXPECT_TRUE(signerEndsSoon());
    killLeftoverSigners();  // the next case listens on the same port
  }
}

// A configuration file that does not exist is not an error for testar: it skips loading it, yet
// still hands the absolute path to the signer, which runs in another directory and could not use a
// relative one.
TEST_F(BackgroundModeTest, MissingTestConfigIsStillPassedAbsoluteButNotLoaded) {
  const std::string config = absoluteInHarness("absent.json");

  auto outcome = runBackground({"-test-config", "absent.json"});

  EXPECT_EQ(outcome.exitStatus, 0) << outcome.err;
  const auto lines = consoleLines(outcome.out);
  EXPECT_THAT(lines, Not(Contains(StartsWith("Configuração global"))));
  // Guards the fixed indexes below; with no "Configuração global" line in front, the port line is
  // the first.
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[0], "Usando porta WebSocket customizada: " + port_);
  EXPECT_EQ(lines[2], "Usando configurações de teste via flag: " + config);
  const auto args = javaArguments();
  // 15 arguments with the module options plus the flag and its path. It is an ASSERT because the
  // next check steps back five places from the end.
  ASSERT_EQ(args.size(), 17u);
  // The order is part of the contract: java takes what follows the jar name as the program's own
  // arguments, so "-bg" and "-test-config" must come after it to reach the signer.
  EXPECT_THAT(std::vector<std::string>(args.end() - 5, args.end()),
              ElementsAre("-jar", "target/tarvel-signer.jar", "-bg", "-test-config", config));
  EXPECT_THAT(testsupport::splitLines(harnessFile("divoverod-bg.log")), Contains("test-config: " + config));
}

TEST_F(BackgroundModeTest, MissingJarEndsTheRunBeforeJavaIsTouched) {
  struct Case {
    const char* name;
    fs::path removed;
  };
  // The order of the cases counts, since the removals add up: the first takes only the jar, the
  // second the whole directory. Reversed, the jar case would run with no directory at all.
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
    // The exact list also shows that neither the launch line nor the stop line is printed, as
    // nothing was started.
    EXPECT_THAT(consoleLines(outcome.out),
                ElementsAre("Usando porta WebSocket customizada: " + port_, "URL do servidor: " + url()));
    // The jar is checked first: no version probe, no launch and no log file may come before the
    // fatal error.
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
  // The search directory is new for each case: empty in the first, holding only an unusable java
  // in the second.
  const Case cases[] = {{"no java on PATH", false}, {"java not executable", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::TempDir searchDir;
    if (c.nonExecutableJava) writeUnrunnableJava(searchDir.path());
    searchJavaOnlyIn(searchDir.path());

    auto outcome = runBackground();

    EXPECT_EQ(outcome.exitStatus, 1);
    const std::string fatal = fatalLine(outcome);
    EXPECT_THAT(fatal, StartsWith("Failed to start Divoverod: "));
    EXPECT_THAT(fatal, HasSubstr("java"));
    // The launch is announced before it is tried, so its line appears; the waiting line and the
    // stop line do not, because there is no process to wait for or stop.
    EXPECT_THAT(consoleLines(outcome.out),
                ElementsAre("Usando porta WebSocket customizada: " + port_, "URL do servidor: " + url(),
                            "Iniciando Divoverod Tarvel em background..."));
    EXPECT_FALSE(javaLaunched());
  }
}

// A fatal error that testar meets only once the signer is ready. The name becomes part of the
// test's name, where GoogleTest accepts only letters, digits and underscores.
struct FatalAfterLaunchCase {
  const char* name;
  std::vector<std::string> args;  // after -bg -ws PORT
  const char* fatalStart;
};

class FatalAfterLaunchTest : public BackgroundModeTest,
                             public testing::WithParamInterface<FatalAfterLaunchCase> {};

TEST_P(FatalAfterLaunchTest, StillStopsTheSigner) {
  // Built by hand because runBackground adds "-t cat.json" itself, and the catalogue is what these
  // cases vary.
  std::vector<std::string> args = {"-bg", "-ws", port_};
  args.insert(args.end(), GetParam().args.begin(), GetParam().args.end());
  auto outcome = runTestar(args);

  EXPECT_EQ(outcome.exitStatus, 1);
  EXPECT_THAT(fatalLine(outcome), StartsWith(GetParam().fatalStart));
  // The ready line followed directly by the stop line places the error after the wait and before
  // the first test.
  EXPECT_THAT(consoleLines(outcome.out),
              ElementsAre("Usando porta WebSocket customizada: " + port_, "URL do servidor: " + url(),
                          "Iniciando Divoverod Tarvel em background...", "Aguardando inicialização do servidor...",
                          "Servidor está pronto para conexões!", kStopLine));
  // Without a launch there would be no signer to wait for, and the check below would hold without
  // proving anything.
  ASSERT_TRUE(javaLaunched());
  EXPECT_TRUE(signerEndsSoon()) << "the signer outlived the fatal error";
}

// The catalogue exists in the second case but holds only BG-1, so the pattern ^BG-2$ selects
// nothing.
INSTANTIATE_TEST_SUITE_P(
    Faults, FatalAfterLaunchTest,
    testing::Values(FatalAfterLaunchCase{"MissingCatalogue", {"-t", "missing.json"},
                                         "Error reading test messages file: "},
                    // A mistyped -run must not make a green run of nothing.
                    FatalAfterLaunchCase{"RunSelectsNoTest", {"-t", "cat.json", "-run", "^BG-2$"},
                                         "No test in cat.json matches -run ^BG-2$"}),
    [](const testing::TestParamInfo<FatalAfterLaunchCase>& info) { return info.param.name; });

TEST_F(BackgroundModeTest, SignerThatStartsLateIsWaitedFor) {
  // For two seconds nothing listens on the port, so the first attempts must fail and be repeated.
  setEnvironment("FAKE_JAVA_DELAY=2");

  auto outcome = runBackground();

  EXPECT_EQ(outcome.exitStatus, 0) << outcome.err;
  EXPECT_EQ(outcome.err, "");
  const auto lines = consoleLines(outcome.out);
  // The slice below ends at begin() + 7, so at least seven lines must exist.
  ASSERT_GE(lines.size(), 7u);
  // Skips the port, URL and launch lines. The ready line directly after the waiting line shows
  // that failed attempts print nothing.
  EXPECT_THAT(std::vector<std::string>(lines.begin() + 3, lines.begin() + 7),
              ElementsAre("Aguardando inicialização do servidor...", "Servidor está pronto para conexões!",
                          "Iniciando testes de 1 mensagens. Resultados:", kSeparator));
  EXPECT_THAT(lines, Contains(kCatalogueVerdict));
  EXPECT_EQ(lines.back(), kStopLine);
  EXPECT_TRUE(signerEndsSoon());
}

// Slow: thirty refused attempts one second apart.
TEST_F(BackgroundModeTest, SignerThatNeverAnswersEndsTheRunAfterThirtyAttempts) {
  setEnvironment("FAKE_JAVA_MODE=silent");

  const auto start = std::chrono::steady_clock::now();
  // The wait alone takes at least thirty seconds, so this run gets more than the default limit of
  // 60; being killed on timeout would hide the error under test.
  auto outcome = runBackground({}, 150);
  const auto elapsed = std::chrono::steady_clock::now() - start;

  EXPECT_EQ(outcome.exitStatus, 1);
  const std::string fatal = fatalLine(outcome);
  EXPECT_THAT(fatal, StartsWith("Divoverod did not start in time (30s). Last error: "));
  EXPECT_THAT(fatal, HasSubstr(e2e::refusedCause()));
  // The ready line is missing, but the stop line is there: a signer that never listened is still a
  // running process that testar must end.
  EXPECT_THAT(consoleLines(outcome.out),
              ElementsAre("Usando porta WebSocket customizada: " + port_, "URL do servidor: " + url(),
                          "Iniciando Divoverod Tarvel em background...", "Aguardando inicialização do servidor...",
                          kStopLine));
  // Thirty pauses of a second each: the wait cannot have given up earlier.
  EXPECT_GE(elapsed, std::chrono::seconds(30));
  ASSERT_TRUE(javaLaunched());
  EXPECT_TRUE(signerEndsSoon()) << "the silent signer outlived the run";
}

// An SSL_CERT_FILE that names an empty file leaves testar without any authority to check the
// signer's certificate against.
TEST_F(BackgroundModeTest, UntrustedCertificateEndsTheWaitAtOnce) {
  // The signer is up; only its certificate authority is unknown. Waiting
  // thirty attempts for it would change nothing.
  setEnvironment("SSL_CERT_FILE=/dev/null");

  const auto start = std::chrono::steady_clock::now();
  auto outcome = runBackground();
  const auto elapsed = std::chrono::steady_clock::now() - start;

  EXPECT_EQ(outcome.exitStatus, 1);
  const std::string fatal = fatalLine(outcome);
  EXPECT_THAT(fatal, StartsWith("Divoverod answered, but its certificate is not trusted: "));
  EXPECT_THAT(fatal, HasSubstr("name it with SSL_CERT_FILE=/path/to/ca.pem)"));
  EXPECT_THAT(consoleLines(outcome.out),
              ElementsAre("Usando porta WebSocket customizada: " + port_, "URL do servidor: " + url(),
                          "Iniciando Divoverod Tarvel em background...", "Aguardando inicialização do servidor...",
                          kStopLine));
  // Half of the thirty seconds that a full wait takes: enough room for a slow machine, yet too
  // short for all the attempts.
  EXPECT_LT(elapsed, std::chrono::seconds(15));
  ASSERT_TRUE(javaLaunched());
  EXPECT_TRUE(signerEndsSoon()) << "the signer outlived the fatal error";
}

TEST_F(BackgroundModeTest, SignerLogNameTakenByADirectorySendsItsOutputToTheConsole) {
  // A directory under the log's name cannot be opened for writing, whatever the user's
  // permissions.
  fs::create_directory(harness_ / "divoverod-bg.log");
  testsupport::writeTextFile(harness_ / "cfg.json", "{}");
  const std::string config = absoluteInHarness("cfg.json");

  auto outcome = runBackground({"-test-config", "cfg.json"});

  // Losing the log file is not fatal; the signer then writes to testar's own streams.
  EXPECT_EQ(outcome.exitStatus, 0) << outcome.err;
  const auto lines = consoleLines(outcome.out);
  // The signer announces its test configuration before it listens, so its
  // line comes between the launch and the end of the wait.
  const auto launched = std::find(lines.begin(), lines.end(), "Iniciando Divoverod Tarvel em background...");
  const auto announced = std::find(lines.begin(), lines.end(), "test-config: " + config);
  const auto ready = std::find(lines.begin(), lines.end(), "Servidor está pronto para conexões!");
  ASSERT_NE(announced, lines.end()) << outcome.out;
  // Iterators into one vector compare by position, so these two checks read as the order of the
  // lines on the console.
  EXPECT_LT(launched, announced);
  EXPECT_LT(announced, ready);
  // The two streams stay apart on this path: the "listening" line arrives on the error output, not
  // among the console lines above.
  EXPECT_THAT(testsupport::splitLines(outcome.err), Contains("standin-signer: listening on 127.0.0.1:" + port_));
  EXPECT_TRUE(fs::is_directory(harness_ / "divoverod-bg.log"));
  EXPECT_TRUE(fs::is_empty(harness_ / "divoverod-bg.log"));
  EXPECT_TRUE(signerEndsSoon());
}

}  // namespace
