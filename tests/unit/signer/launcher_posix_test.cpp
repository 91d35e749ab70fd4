// The launcher against a fake `java` in a temporary layout: the harness's
// working directory beside the signer project directory, as in real use.
#include <errno.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "logging/fatal.h"
#include "signer/launcher.h"
#include "support/java_arguments.h"
#include "support/subprocess.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using testing::ElementsAre;
using testing::ElementsAreArray;
using testing::HasSubstr;
using testing::StartsWith;
using testsupport::ModuleOptions;
using testsupport::readTextFile;
using testsupport::splitLines;
using testsupport::TempDir;
using testsupport::writeTextFile;

// The two version schemes: from Java 9 on the major number comes first, before that it follows a
// leading 1, so 1.8.0_202 means 8.
const char* const kJava17 = "openjdk version \"17.0.2\" 2022-01-18\n";
const char* const kJava8 = "java version \"1.8.0_202\"\n";

/// A fake `java`: answers "-version" with the text in version.txt (on the
/// error output, as java does) and the status in version-status; otherwise
/// records its working directory and arguments, writes one line to each
/// output stream, and stays up when the file "stay-up" exists.
std::string fakeJava(const fs::path& root) {
  // The path is placed between single quotes in the script, so the root may not contain one
  // itself.
  const std::string r = root.string();
  // The process id is written to a temporary name and then moved, so whoever waits for record-pid
  // never reads it half written. It appears after the directory and arguments, which are complete
  // by then. The final exec replaces the shell with sleep under the same id, so killing the
  // recorded process leaves no child behind.
  return "#!/bin/sh\n"
         "if [ \"$1\" = \"-version\" ]; then\n"
         "  cat '" + r + "/version.txt' >&2\n"
         "  exit $(cat '" + r + "/version-status')\n"
         "fi\n"
         "pwd > '" + r + "/record-cwd'\n"
         "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + r + "/record-args'\n"
         "echo $$ > '" + r + "/pid.tmp' && mv '" + r + "/pid.tmp' '" + r + "/record-pid'\n"
         "echo 'signer says hello'\n"
         "echo 'signer complains' >&2\n"
         "if [ -e '" + r + "/stay-up' ]; then exec sleep 60; fi\n";
}

/// root/harness is the working directory, root/tarvel-signer the signer
/// project with its built jar, root/bin holds the fake java and is the only
/// directory on PATH besides the system's.
class LauncherTest : public testing::Test {
 protected:
  void SetUp() override {
    // The script's pwd can print the path with symbolic links resolved, and a temporary directory
    // may lie behind one. Canonical form keeps the comparison with record-cwd exact.
    root_ = fs::canonical(dir_.path());
    fs::create_directories(root_ / "harness");
    writeTextFile(root_ / "tarvel-signer/target/tarvel-signer.jar", "jar");
    writeTextFile(root_ / "bin/java", fakeJava(root_));
    // A file written as text is not executable, and the PATH search would pass over it.
    fs::permissions(root_ / "bin/java", fs::perms::owner_all);
    setVersion(kJava17, 0);

    savedCwd_ = fs::current_path();
    fs::current_path(root_ / "harness");
    if (const char* path = ::getenv("PATH")) savedPath_ = path;
    // The fake directory comes first so that its java wins over an installed one; the system
    // directories remain because the script needs cat, mv and sleep.
    setPath((root_ / "bin").string() + ":/usr/bin:/bin");
    // A fixed mask makes the log file's mode predictable: 0666 without the bits of 022 is 0644,
    // whatever mask the test run was started with.
    savedUmask_ = ::umask(022);
  }

  void TearDown() override {
    // Only fake signers not reaped yet: a reaped id may belong to anyone by now.
    for (pid_t pid : started_) {
      // With WNOHANG the result is 0 only for a child that is still running. One that has just
      // ended is reaped by this very call, and one already reaped by waitForExit gives -1; neither
      // is signalled. The blocking wait after the kill keeps zombies from piling up between tests.
      if (::waitpid(pid, nullptr, WNOHANG) == 0) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
      }
    }
    ::umask(savedUmask_);
    // Restored for the tests that follow in this process, as the environment is shared by all of
    // them.
    setPath(savedPath_);
    fs::current_path(savedCwd_);
  }

  // The fake java reads both files each time it is asked for its version, so a test can change
  // them at any point before the launch.
  void setVersion(const std::string& text, int status) {
    writeTextFile(root_ / "version.txt", text);
    writeTextFile(root_ / "version-status", std::to_string(status));
  }
  static void setPath(const std::string& value) { ::setenv("PATH", value.c_str(), 1); }

  /// Launches with stdout captured; the console lines printed, or an error.
  common::Result<signer::SignerProcess> launch(const std::string& port, const std::string& suffix,
                                               const std::string& testConfig) {
    // Only the launcher's own lines end up in console_, since the signer's output goes to the log
    // file. When that file cannot be opened the signer writes to our streams instead, and the test
    // for that does its own capturing.
    testing::internal::CaptureStdout();
    common::Result<signer::SignerProcess> launched = signer::launchSigner(port, suffix, testConfig);
    // Noted at once, so TearDown can clean up even if an assertion ends the test early.
    if (launched.ok()) started_.push_back(static_cast<pid_t>(launched.value().process.id));
    console_ = splitLines(testing::internal::GetCapturedStdout());
    return launched;
  }

  /// Waits until the fake signer has ended; its raw wait status.
  static int waitForExit(const signer::SignerProcess& signer) {
    int status = 0;
    // A signal can interrupt the wait, which is then repeated. Once this returns the process has
    // ended and been reaped, so its record files and the log are complete and can be read.
    while (::waitpid(static_cast<pid_t>(signer.process.id), &status, 0) < 0 && errno == EINTR) {
    }
    return status;
  }

  // The script writes one argument per line, so an argument containing a line break would show up
  // as two.
  std::vector<std::string> recordedArgs() const { return splitLines(readTextFile(root_ / "record-args")); }
  std::string harnessFile(const std::string& name) const { return (root_ / "harness" / name).string(); }

  TempDir dir_;
  fs::path root_;
  std::vector<std::string> console_;
  // Ids of every signer started through launch(), including those already reaped, which TearDown
  // tells apart.
  std::vector<pid_t> started_;

 private:
  fs::path savedCwd_;
  std::string savedPath_;
  mode_t savedUmask_ = 022;
};

TEST_F(LauncherTest, Java17WithTestConfiguration) {
  // Neither the conf directory nor the file exists. The expected path shows that conf/.. is
  // removed by text alone and that the launcher passes on a path it has not found.
  auto launched = launch("65156", "", "conf/../test-config.json");
  ASSERT_TRUE(launched.ok()) << launched.message();
  // The launch returns while the signer is still running, so nothing it writes may be read before
  // this.
  waitForExit(launched.value());

  const std::string absolute = harnessFile("test-config.json");
  EXPECT_THAT(console_, ElementsAre("Usando configurações de teste via flag: " + absolute,
                                    "Iniciando Divoverod Tarvel em background..."));
  EXPECT_THAT(recordedArgs(),
              ElementsAreArray(testsupport::expectedJavaArguments("65156", ModuleOptions::kWith, absolute)));
  // The signer runs in its project directory and not in the harness's, so a relative configuration
  // path would point elsewhere for it. That is why the absolute one is expected in the arguments.
  EXPECT_EQ(readTextFile(root_ / "record-cwd"), (root_ / "tarvel-signer").string() + "\n");
  EXPECT_EQ(readTextFile(harnessFile("divoverod-bg.log")), "signer says hello\nsigner complains\n");
  struct stat info;
  ASSERT_EQ(::stat(harnessFile("divoverod-bg.log").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0644u) << "0666 less the umask";
  EXPECT_NE(launched.value().logFile, nullptr) << "the log file stays open with the record";
}

// The 1.8 version text leads to the command line without the module options, and empty arguments
// leave out both the port and the line about the test configuration.
TEST_F(LauncherTest, Java8WithoutTestConfiguration) {
  setVersion(kJava8, 0);
  auto launched = launch("", "", "");
  ASSERT_TRUE(launched.ok()) << launched.message();
  waitForExit(launched.value());
  EXPECT_THAT(console_, ElementsAre("Iniciando Divoverod Tarvel em background..."));
  EXPECT_THAT(recordedArgs(), ElementsAreArray(testsupport::expectedJavaArguments("", ModuleOptions::kWithout)));
}

TEST_F(LauncherTest, SuffixNamesTheLogFileAndAnOldOneIsOverwrittenFromTheStart) {
  // The old file has 501 bytes and the new output 35, so writing without truncation would leave a
  // tail of o's, and appending would leave all of them in front.
  writeTextFile(harnessFile("divoverod-bg-A.log"), std::string(500, 'o') + "\n");
  auto launched = launch("65156", "A", "");
  ASSERT_TRUE(launched.ok()) << launched.message();
  waitForExit(launched.value());
  EXPECT_EQ(readTextFile(harnessFile("divoverod-bg-A.log")), "signer says hello\nsigner complains\n");
  EXPECT_FALSE(fs::exists(harnessFile("divoverod-bg.log")));
}

TEST_F(LauncherTest, WithoutItsLogFileTheSignerWritesToOurStreams) {
  // A directory under the log file's name makes opening it fail for any user, which file
  // permissions would not do for root.
  fs::create_directory(harnessFile("divoverod-bg.log"));
  // gtest redirects the file descriptors themselves, and the child process inherits them, so its
  // output is captured too. The helper launch() would end the stdout capture before the signer has
  // written.
  testing::internal::CaptureStderr();
  testing::internal::CaptureStdout();
  auto launched = signer::launchSigner("65156", "", "");
  // Waiting comes before the captures are read, or the signer's lines might still be missing.
  if (launched.ok()) waitForExit(launched.value());
  const std::vector<std::string> out = splitLines(testing::internal::GetCapturedStdout());
  const std::string err = testing::internal::GetCapturedStderr();

  // Asserted only after both captures have ended, since leaving the test earlier would leave them
  // open for the next one.
  ASSERT_TRUE(launched.ok()) << launched.message();
  EXPECT_THAT(out, ElementsAre("Iniciando Divoverod Tarvel em background...", "signer says hello"));
  EXPECT_EQ(err, "signer complains\n") << "no message of our own";
  EXPECT_EQ(launched.value().logFile, nullptr);
  EXPECT_TRUE(fs::is_directory(harnessFile("divoverod-bg.log")));
}

// The check comes before the configuration line, the start line and the creation of the log file,
// so none of them may appear.
TEST_F(LauncherTest, MissingJarEndsTheLaunchBeforeAnythingElse) {
  fs::remove_all(root_ / "tarvel-signer/target");
  auto launched = launch("65156", "", "test-config.json");
  ASSERT_FALSE(launched.ok());
  EXPECT_EQ(launched.message(), "Jar file not found at target/tarvel-signer.jar. Please build the project first.");
  EXPECT_TRUE(console_.empty());
  EXPECT_FALSE(fs::exists(harnessFile("divoverod-bg.log")));
  EXPECT_FALSE(fs::exists(root_ / "record-args"));
}

TEST_F(LauncherTest, JarCheckFailingForAnotherReasonIsIgnored) {
  // A symbolic link loop: the check fails, but not because the jar is missing.
  fs::remove(root_ / "tarvel-signer/target/tarvel-signer.jar");
  // The link's relative target is resolved in its own directory, so it points to itself. Looking
  // it up fails with too many links and not with a missing file, and only the latter stops a
  // launch. The fake java never opens the jar, so the start succeeds.
  fs::create_symlink("tarvel-signer.jar", root_ / "tarvel-signer/target/tarvel-signer.jar");
  auto launched = launch("65156", "", "");
  ASSERT_TRUE(launched.ok()) << launched.message();
  waitForExit(launched.value());
  EXPECT_TRUE(fs::exists(root_ / "record-args"));
}

TEST_F(LauncherTest, JavaNotFoundFailsTheStartAfterTheStartLine) {
  // No such directory exists, so the search finds no java at all. The version probe fails too, but
  // that only means falling back to 8; the error surfaces when the signer itself is started.
  setPath((root_ / "empty").string());
  auto launched = launch("65156", "", "");
  ASSERT_FALSE(launched.ok());
  EXPECT_THAT(launched.message(), StartsWith("Failed to start Divoverod: "));
  EXPECT_THAT(launched.message(), HasSubstr("\"java\""));
  EXPECT_THAT(console_, ElementsAre("Iniciando Divoverod Tarvel em background..."));
}

// EXPECT_EXIT runs the statement in a child process, so the fatal exit does not end the test run,
// and matches the child's error output against the pattern. The first pattern also fixes the date
// and time before the message.
TEST_F(LauncherTest, StartFailureEndsTheRunAsAFatalError) {
  setPath((root_ / "empty").string());
  EXPECT_EXIT(signer::startDivoverodProcess("65156", "", ""), testing::ExitedWithCode(1),
              "^[0-9/]{10} [0-9:]{8} Failed to start Divoverod: .*\"java\"");
  // PATH still holds no java here, yet the jar message is expected, which shows that the jar is
  // checked first.
  fs::remove_all(root_ / "tarvel-signer");
  EXPECT_EXIT(signer::startDivoverodProcess("65156", "", ""), testing::ExitedWithCode(1),
              "Jar file not found at target/tarvel-signer\\.jar\\. Please build the project first\\.");
}

// The status is the fake's exit status for -version, and major is the number expected from
// javaVersion().
struct ProbeCase {
  const char* name;
  const char* versionOutput;
  int status;
  int major;
};

// Joins the temporary layout with the parameter, so that each case probes a real process and not
// just a parser.
class JavaVersionTest : public LauncherTest, public testing::WithParamInterface<ProbeCase> {};

TEST_P(JavaVersionTest, ProbesTheJavaOnThePath) {
  setVersion(GetParam().versionOutput, GetParam().status);
  EXPECT_EQ(signer::javaVersion(), GetParam().major);
}

// A number is taken only from a successful run: FailureStatus prints version 17 but exits with 1
// and gives 8. The same fallback applies to output without a version.
INSTANTIATE_TEST_SUITE_P(Launcher, JavaVersionTest,
                         testing::Values(ProbeCase{"Java17", "openjdk version \"17.0.2\" 2022-01-18\n", 0, 17},
                                         ProbeCase{"Java8", "java version \"1.8.0_202\"\n", 0, 8},
                                         ProbeCase{"FailureStatus", "openjdk version \"17\"\n", 1, 8},
                                         ProbeCase{"NoVersion", "Error: could not start\n", 0, 8}),
                         [](const testing::TestParamInfo<ProbeCase>& info) { return info.param.name; });

TEST_F(LauncherTest, JavaVersionIsEightWhenJavaIsMissing) {
  setPath((root_ / "empty").string());
  EXPECT_EQ(signer::javaVersion(), 8);
}

// ---------------------------------------------------------------------------
// The stop.

class StopTest : public LauncherTest {
 protected:
  // Captures only the stop's own output and returns its lines; the signer's output has gone to the
  // log file.
  std::vector<std::string> stop(const std::optional<signer::SignerProcess>& signer) {
    testing::internal::CaptureStdout();
    signer::stopDivoverodProcess(signer);
    return splitLines(testing::internal::GetCapturedStdout());
  }
};

TEST_F(StopTest, KillsTheRunningSignerAtOnce) {
  // Has to exist before the launch, because the script looks for it once, as its last step.
  writeTextFile(root_ / "stay-up", "");
  auto launched = launch("65156", "", "");
  ASSERT_TRUE(launched.ok()) << launched.message();
  std::optional<signer::SignerProcess> appCmd = std::move(launched).value();

  EXPECT_THAT(stop(appCmd), ElementsAre("Encerrando Divoverod Tarvel em background..."));
  // This wait also proves that the stop does not reap the signer: if it did, waitpid would fail,
  // status would stay 0 and the check for SIGKILL below would not hold.
  const int status = waitForExit(*appCmd);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
}

TEST_F(StopTest, SignerThatAlreadyEndedStillGetsTheLine) {
  auto launched = launch("65156", "", "");
  ASSERT_TRUE(launched.ok()) << launched.message();
  std::optional<signer::SignerProcess> appCmd = std::move(launched).value();
  // WNOWAIT waits for the end but leaves the process unreaped. Its id therefore still belongs to
  // it when the stop runs, and TearDown can reap it afterwards.
  siginfo_t info{};
  ::waitid(P_PID, static_cast<id_t>(appCmd->process.id), &info, WEXITED | WNOWAIT);
  EXPECT_THAT(stop(appCmd), ElementsAre("Encerrando Divoverod Tarvel em background..."));
}

// Without a signer even the announcing line is left out.
TEST_F(StopTest, NothingWithoutASigner) { EXPECT_TRUE(stop(std::nullopt).empty()); }

// The launch happens in the child process of EXPECT_EXIT, so the signer is no child of this one
// and cannot be waited for; /proc is asked about it instead. The statement waits about 10 s at
// most for record-pid before the fatal error, because the id is read from that file afterwards.
TEST_F(StopTest, FatalErrorAfterTheLaunchStopsTheSigner) {
  if (!fs::exists("/proc/self/stat")) GTEST_SKIP() << "needs /proc";
  writeTextFile(root_ / "stay-up", "");
  // The run driver's pattern: the stop becomes the fatal route's cleanup.
  EXPECT_EXIT(
      {
        std::optional<signer::SignerProcess> appCmd = signer::startDivoverodProcess("65156", "", "");
        logging::setFatalCleanup([&appCmd](std::string_view) { signer::stopDivoverodProcess(appCmd); });
        for (int i = 0; i < 10000 && !fs::exists(root_ / "record-pid"); ++i) ::usleep(1000);
        logging::fatal("Divoverod did not start in time (30s). Last error: refused");
      },
      testing::ExitedWithCode(1), "Last error: refused");

  // The kill is delivered asynchronously: give the signer a moment to go, or
  // to become a zombie waiting for its new parent to reap it.
  const std::string stat = "/proc/" + splitLines(readTextFile(root_ / "record-pid")).at(0) + "/stat";
  // Empty text means that the process entry is gone. Otherwise the state letter follows the
  // command name in parentheses, as in 123 (sleep) Z 1, where Z marks a zombie; including the
  // parenthesis in the search ties the letter to that place.
  auto gone = [&stat] {
    const std::string state = readTextFile(stat);
    return state.empty() || state.find(") Z ") != std::string::npos;
  };
  // Polls every millisecond, up to 5000 times, so it gives the kill at least 5 s but ends as soon
  // as the signer is gone.
  for (int i = 0; i < 5000 && !gone(); ++i) ::usleep(1000);
  EXPECT_TRUE(gone()) << readTextFile(stat);
}

}  // namespace
