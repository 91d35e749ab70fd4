#include "platform/process.h"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>

#include "platform/files.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using testing::HasSubstr;
using testsupport::readTextFile;
using testsupport::TempDir;
using testsupport::writeTextFile;

/// Sets an environment variable for one test and restores it after.
class ScopedEnvironment {
 public:
  ScopedEnvironment(const char* name, const std::string& value) : name_(name) {
    if (const char* old = ::getenv(name)) saved_ = old;
    ::setenv(name, value.c_str(), 1);
  }
  ~ScopedEnvironment() {
    if (saved_) {
      ::setenv(name_, saved_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> saved_;
};

/// Waits for a child started by the code under test; its raw wait status.
int waitForExit(const platform::ProcessHandle& handle) {
  int status = 0;
  while (::waitpid(static_cast<pid_t>(handle.id), &status, 0) < 0 && errno == EINTR) {
  }
  return status;
}

class ProcessTest : public testing::Test {
 protected:
  /// Writes an executable /bin/sh script and returns its path.
  std::string script(const std::string& relative, const std::string& body) {
    const std::string path = dir_.file(relative);
    writeTextFile(path, "#!/bin/sh\n" + body);
    fs::permissions(path, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
    return path;
  }

  TempDir dir_;
};

TEST_F(ProcessTest, StartsWithArgumentsUnchangedInTheWorkingDirectory) {
  const std::string record = dir_.file("record.txt");
  const std::string program =
      script("bin/tool", "for a in \"$@\"; do echo \"[$a]\"; done > " + record + "\npwd >> " + record + "\n");
  fs::create_directory(dir_.file("work"));

  platform::LaunchRequest request;
  request.program = program;
  request.args = {"-Dws=", "two words", "", "\"quoted\"", "-bg"};
  request.workingDirectory = dir_.file("work");
  auto started = platform::startProcess(request);
  ASSERT_TRUE(started.ok()) << started.message();
  EXPECT_GT(started.value().id, 0);
  const int status = waitForExit(started.value());
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

  EXPECT_EQ(readTextFile(record), "[-Dws=]\n[two words]\n[]\n[\"quoted\"]\n[-bg]\n" +
                                      fs::canonical(dir_.file("work")).string() + "\n");
}

TEST_F(ProcessTest, ChildGetsNullInputAndNoneOfOurOtherDescriptors) {
  if (!fs::exists("/proc/self/fd/0")) GTEST_SKIP() << "needs /proc";
  // A descriptor of ours without close-on-exec, as a log file or socket opened
  // elsewhere might be.
  const int ours = ::open(dir_.file("ours.log").c_str(), O_WRONLY | O_CREAT, 0644);
  ASSERT_GE(ours, 0);
  ASSERT_EQ(::dup2(ours, 50), 50);
  ::close(ours);

  const std::string record = dir_.file("record.txt");
  const std::string program = script(
      "probe", "readlink /proc/$$/fd/0 > " + record + "\n" +
                   "if [ -e /proc/$$/fd/50 ]; then echo inherited; else echo closed; fi >> " + record + "\n");
  auto started = platform::startProcess({program, {}, "", -1});
  ::close(50);
  ASSERT_TRUE(started.ok()) << started.message();
  waitForExit(started.value());
  EXPECT_EQ(readTextFile(record), "/dev/null\nclosed\n");
}

TEST_F(ProcessTest, BothOutputStreamsGoToTheGivenHandle) {
  const std::string program = script("talk", "echo to-out\necho to-err >&2\necho again\n");
  auto file = platform::OutputFile::create(dir_.file("signer.log"), 0666);
  ASSERT_TRUE(file.ok());
  auto started = platform::startProcess({program, {}, "", file.value()->handle()});
  ASSERT_TRUE(started.ok()) << started.message();
  waitForExit(started.value());
  EXPECT_EQ(readTextFile(dir_.file("signer.log")), "to-out\nto-err\nagain\n");
}

TEST_F(ProcessTest, WithoutAHandleTheChildWritesToOurStreams) {
  const std::string program = script("talk", "echo to-out\necho to-err >&2\n");
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  auto started = platform::startProcess({program, {}, "", -1});
  if (started.ok()) waitForExit(started.value());
  const std::string out = testing::internal::GetCapturedStdout();
  const std::string err = testing::internal::GetCapturedStderr();
  ASSERT_TRUE(started.ok()) << started.message();
  EXPECT_EQ(out, "to-out\n");
  EXPECT_EQ(err, "to-err\n");
}

TEST_F(ProcessTest, ProgramIsLookedUpOnTheSearchPath) {
  const std::string record = dir_.file("record.txt");
  script("first/tool", "echo first > " + record + "\n");
  script("second/tool", "echo second > " + record + "\n");
  writeTextFile(dir_.file("plain/tool"), "not executable");
  ScopedEnvironment path("PATH", dir_.file("empty") + ":" + dir_.file("plain") + ":" + dir_.file("first") +
                                     ":" + dir_.file("second"));
  auto started = platform::startProcess({"tool", {}, "", -1});
  ASSERT_TRUE(started.ok()) << started.message();
  waitForExit(started.value());
  EXPECT_EQ(readTextFile(record), "first\n");
}

TEST_F(ProcessTest, ProgramFoundThroughARelativeEntryRunsFromAnotherWorkingDirectory) {
  const std::string record = dir_.file("record.txt");
  script("bin/tool", "pwd > " + record + "\n");
  fs::create_directory(dir_.file("elsewhere"));
  const fs::path saved = fs::current_path();
  fs::current_path(dir_.path());
  std::optional<common::Result<platform::ProcessHandle>> started;
  {
    ScopedEnvironment path("PATH", "bin");
    started.emplace(platform::startProcess({"tool", {}, "elsewhere", -1}));
  }
  fs::current_path(saved);
  ASSERT_TRUE(started->ok()) << started->message();
  waitForExit(started->value());
  EXPECT_EQ(readTextFile(record), fs::canonical(dir_.file("elsewhere")).string() + "\n");
}

TEST_F(ProcessTest, FailuresToStartComeBackAsErrors) {
  writeTextFile(dir_.file("plain/java"), "not executable");
  ScopedEnvironment path("PATH", dir_.file("plain") + ":" + dir_.file("missing"));

  auto notFound = platform::startProcess({"java", {"-version"}, "", -1});
  ASSERT_FALSE(notFound.ok());
  EXPECT_THAT(notFound.message(), HasSubstr("\"java\""));
  EXPECT_THAT(notFound.message(), HasSubstr("not found"));

  const std::string program = script("ok", "exit 0\n");
  auto noDirectory = platform::startProcess({program, {}, dir_.file("no-such-dir"), -1});
  ASSERT_FALSE(noDirectory.ok());
  EXPECT_THAT(noDirectory.message(), HasSubstr(dir_.file("no-such-dir")));

  auto notAProgram = platform::startProcess({dir_.file("plain/java"), {}, "", -1});
  EXPECT_FALSE(notAProgram.ok());
}

struct CaptureCase {
  const char* name;
  const char* exitStatement;
  bool succeeded;
};

class RunAndCaptureTest : public ProcessTest, public testing::WithParamInterface<CaptureCase> {};

TEST_P(RunAndCaptureTest, CapturesBothStreamsInOrderAndTellsTheStatus) {
  const std::string program =
      script("version", "echo \"first $1\"\necho 'openjdk version \"17\"' >&2\necho last\n" +
                            std::string(GetParam().exitStatement) + "\n");
  platform::CapturedRun run = platform::runAndCapture(program, {"-version"});
  EXPECT_EQ(run.succeeded, GetParam().succeeded);
  EXPECT_EQ(run.output, "first -version\nopenjdk version \"17\"\nlast\n");
}

INSTANTIATE_TEST_SUITE_P(Process, RunAndCaptureTest,
                         testing::Values(CaptureCase{"ExitZero", "exit 0", true},
                                         CaptureCase{"ExitThree", "exit 3", false},
                                         CaptureCase{"KilledBySignal", "kill -KILL $$", false}),
                         [](const testing::TestParamInfo<CaptureCase>& info) { return info.param.name; });

TEST_F(ProcessTest, RunAndCaptureOfAMissingProgramFails) {
  ScopedEnvironment path("PATH", dir_.file("nothing-here"));
  platform::CapturedRun run = platform::runAndCapture("java", {"-version"});
  EXPECT_FALSE(run.succeeded);
  EXPECT_EQ(run.output, "");
}

TEST_F(ProcessTest, KillEndsThatProcessAtOnceAndNotItsChildren) {
  // The script starts a child of its own and reports its id through the pipe.
  int report[2];
  ASSERT_EQ(::pipe(report), 0);
  const std::string program = script("parent", "sleep 60 >/dev/null 2>&1 &\necho $!\nwait\n");
  auto started = platform::startProcess({program, {}, "", report[1]});
  ::close(report[1]);
  ASSERT_TRUE(started.ok()) << started.message();

  std::string line;
  char c;
  while (::read(report[0], &c, 1) == 1 && c != '\n') line += c;
  ::close(report[0]);
  const pid_t grandchild = static_cast<pid_t>(std::stol(line));

  platform::killProcess(started.value());
  const int status = waitForExit(started.value());
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
  EXPECT_EQ(::kill(grandchild, 0), 0) << "the child's own child was killed too";
  ::kill(grandchild, SIGKILL);
}

TEST_F(ProcessTest, KillOfAProcessThatAlreadyEndedIsHarmless) {
  auto started = platform::startProcess({script("quick", "exit 7\n"), {}, "", -1});
  ASSERT_TRUE(started.ok()) << started.message();
  siginfo_t info{};
  ASSERT_EQ(::waitid(P_PID, static_cast<id_t>(started.value().id), &info, WEXITED | WNOWAIT), 0);
  platform::killProcess(started.value());
  const int status = waitForExit(started.value());
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 7);
}

}  // namespace
