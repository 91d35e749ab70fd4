#include "platform/process.h"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#ifdef __linux__
#include <sys/prctl.h>
#endif
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/files.h"
#include "support/environment.h"
#include "support/subprocess.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using testing::HasSubstr;
using testsupport::readTextFile;
using testsupport::ScopedEnvironmentVariable;
using testsupport::TempDir;
using testsupport::writeTextFile;

/// Waits for a child started by the code under test; its raw wait status.
int waitForExit(const platform::ProcessHandle& handle) {
  int status = 0;
  // A signal arriving in this process can interrupt the wait, so that case is retried. The call
  // also reaps the child, so it works once per process.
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
    // Without the execute permission the kernel refuses to run the script. Tests that need such a
    // refusal call `writeTextFile` directly.
    fs::permissions(path, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
    return path;
  }

  TempDir dir_;
};

TEST_F(ProcessTest, StartsWithArgumentsUnchangedInTheWorkingDirectory) {
  const std::string record = dir_.file("record.txt");
  // The brackets make an empty argument visible as "[]" and show where words were split. The loop
  // truncates the record and pwd appends to it. The record path does not depend on the child's
  // working directory.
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

  // The child reports the resolved name of its directory, so the expected path is made canonical
  // too; the two would differ where the temporary directory lies behind a symbolic link.
  EXPECT_EQ(readTextFile(record), "[-Dws=]\n[two words]\n[]\n[\"quoted\"]\n[-bg]\n" +
                                      fs::canonical(dir_.file("work")).string() + "\n");
}

TEST_F(ProcessTest, ChildGetsNullInputAndNoneOfOurOtherDescriptors) {
  if (!fs::exists("/proc/self/fd/0")) GTEST_SKIP() << "needs /proc";
  // A descriptor of ours without close-on-exec, as a log file or socket opened
  // elsewhere might be.
  const int ours = ::open(dir_.file("ours.log").c_str(), O_WRONLY | O_CREAT, 0644);
  ASSERT_GE(ours, 0);
  // A fixed, high number lets the script ask for exactly this descriptor. A duplicate made by dup2
  // has close-on-exec off, so it would reach the child unless `startProcess` prevents that.
  ASSERT_EQ(::dup2(ours, 50), 50);
  ::close(ours);

  const std::string record = dir_.file("record.txt");
  // `$$` is the id of the script's shell, so the links show the descriptors the shell was given
  // and not those of the readlink process.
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
  // The error line sits between two output lines. They come out in this order, with nothing
  // overwritten, when both streams share one file position.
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
  // The capture redirects descriptors 1 and 2 themselves, so text from a child that inherits them
  // is caught as well.
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  auto started = platform::startProcess({program, {}, "", -1});
  if (started.ok()) waitForExit(started.value());
  const std::string out = testing::internal::GetCapturedStdout();
  const std::string err = testing::internal::GetCapturedStderr();
  // Checked after both captures have ended, because a failed ASSERT leaves the test and would
  // otherwise leave the streams redirected.
  ASSERT_TRUE(started.ok()) << started.message();
  EXPECT_EQ(out, "to-out\n");
  EXPECT_EQ(err, "to-err\n");
}

TEST_F(ProcessTest, ProgramIsLookedUpOnTheSearchPath) {
  const std::string record = dir_.file("record.txt");
  script("first/tool", "echo first > " + record + "\n");
  script("second/tool", "echo second > " + record + "\n");
  writeTextFile(dir_.file("plain/tool"), "not executable");
  ScopedEnvironmentVariable path("PATH", dir_.file("empty") + ":" + dir_.file("plain") + ":" + dir_.file("first") +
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
    ScopedEnvironmentVariable path("PATH", "bin");
    started.emplace(platform::startProcess({"tool", {}, "elsewhere", -1}));
  }
  fs::current_path(saved);
  ASSERT_TRUE(started->ok()) << started->message();
  waitForExit(started->value());
  EXPECT_EQ(readTextFile(record), fs::canonical(dir_.file("elsewhere")).string() + "\n");
}

TEST_F(ProcessTest, FailuresToStartComeBackAsErrors) {
  writeTextFile(dir_.file("plain/java"), "not executable");
  ScopedEnvironmentVariable path("PATH", dir_.file("plain") + ":" + dir_.file("missing"));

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

// Far longer than these scripts need, so it matters only when a capture hangs.
constexpr std::chrono::milliseconds kLimit{10000};
constexpr std::size_t kMaxOutput = 64 * 1024;

struct CaptureCase {
  // Used as the suffix of the test name, so it must be unique and made of letters, digits or
  // underscores.
  const char* name;
  const char* exitStatement;
  bool succeeded;
};

// `ProcessTest` already derives from testing::Test, so the parameter comes from the interface
// class; TestWithParam would bring in a second Test base.
class RunAndCaptureTest : public ProcessTest, public testing::WithParamInterface<CaptureCase> {};

TEST_P(RunAndCaptureTest, CapturesBothStreamsInOrderAndTellsTheStatus) {
  const std::string program =
      script("version", "echo \"first $1\"\necho 'openjdk version \"17\"' >&2\necho last\n" +
                            std::string(GetParam().exitStatement) + "\n");
  platform::CapturedRun run = platform::runAndCapture(program, {"-version"}, kLimit, kMaxOutput);
  EXPECT_EQ(run.succeeded, GetParam().succeeded);
  EXPECT_FALSE(run.timedOut);
  EXPECT_EQ(run.output, "first -version\nopenjdk version \"17\"\nlast\n");
}

// The third script kills its own shell, so there is no exit status; that counts as not succeeded,
// while the output written before it is still kept.
INSTANTIATE_TEST_SUITE_P(Process, RunAndCaptureTest,
                         testing::Values(CaptureCase{"ExitZero", "exit 0", true},
                                         CaptureCase{"ExitThree", "exit 3", false},
                                         CaptureCase{"KilledBySignal", "kill -KILL $$", false}),
                         [](const testing::TestParamInfo<CaptureCase>& info) { return info.param.name; });

TEST_F(ProcessTest, RunAndCaptureOfAMissingProgramFails) {
  ScopedEnvironmentVariable path("PATH", dir_.file("nothing-here"));
  platform::CapturedRun run = platform::runAndCapture("java", {"-version"}, kLimit, kMaxOutput);
  EXPECT_FALSE(run.succeeded);
  EXPECT_EQ(run.output, "");
}

TEST_F(ProcessTest, RunAndCaptureKillsAProgramStillRunningAtTheLimit) {
  const std::string record = dir_.file("pid.txt");
  // With exec, sleep takes over the shell's process and its id, so the recorded id is that of the
  // program that gets killed and no separate sleep is left over.
  const std::string program = script("hang", "echo $$ > " + record + "\necho started\nexec sleep 60\n");
  platform::CapturedRun run = platform::runAndCapture(program, {}, std::chrono::milliseconds(300), kMaxOutput);
  EXPECT_TRUE(run.timedOut);
  EXPECT_FALSE(run.succeeded);
  EXPECT_EQ(run.output, "started\n");
  const pid_t pid = static_cast<pid_t>(std::stol(readTextFile(record)));
  // Signal 0 delivers nothing and just tests whether the id exists. An ended but unreaped child
  // still has its id, so this also shows that the capture reaped it.
  EXPECT_NE(::kill(pid, 0), 0) << "the program still runs";
}

TEST_F(ProcessTest, RunAndCaptureKeepsOnlyTheFirstBytesOfALongOutput) {
  const std::string program = script("chatty", R"(head -c 200000 /dev/zero | tr '\0' x
echo tail >&2
)");
  // The script writes 200000 bytes while 1000 are kept. The rest still has to be read, or the
  // writer would block on a full pipe and the run would not succeed.
  platform::CapturedRun run = platform::runAndCapture(program, {}, kLimit, 1000);
  EXPECT_TRUE(run.succeeded);
  EXPECT_EQ(run.output, std::string(1000, 'x'));
}

TEST_F(ProcessTest, RunAndCaptureEndsWithTheProgramEvenIfItsChildKeepsTheOutputOpen) {
  // The background sleep inherits the output, so the pipe does not reach its end for 60 seconds.
  // The capture has to finish on the exit of the script instead.
  const std::string program = script("leaves-child", R"(echo 'openjdk version "21"'
sleep 60 &
echo $! >&2
exit 0
)");
  platform::CapturedRun run = platform::runAndCapture(program, {}, kLimit, kMaxOutput);
  EXPECT_TRUE(run.succeeded);
  EXPECT_FALSE(run.timedOut);
  // The second line is the id of the sleep, used below to end it.
  const std::vector<std::string> lines = testsupport::splitLines(run.output);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "openjdk version \"21\"");
  ::kill(static_cast<pid_t>(std::stol(lines[1])), SIGKILL);
}

TEST_F(ProcessTest, ProcessEndedTellsHowAndThenLeavesTheProcessAlone) {
  auto running = platform::startProcess({script("long", "exec sleep 60\n"), {}, "", -1});
  ASSERT_TRUE(running.ok()) << running.message();
  platform::ProcessHandle handle = running.value();
  EXPECT_EQ(platform::processEnded(handle), std::nullopt);
  ::kill(static_cast<pid_t>(handle.id), SIGKILL);
  std::optional<std::string> how;
  // The kill takes effect a little later, so the state is polled: 500 rounds of 10 ms, about five
  // seconds at most.
  for (int i = 0; i < 500 && !how; ++i) {
    how = platform::processEnded(handle);
    if (!how) ::usleep(10000);
  }
  EXPECT_EQ(how, "signal 9 (Killed)");
  EXPECT_TRUE(handle.ended);

  auto exits = platform::startProcess({script("exits", "exit 3\n"), {}, "", -1});
  ASSERT_TRUE(exits.ok()) << exits.message();
  platform::ProcessHandle exited = exits.value();
  // The loop runs only while `how` is empty; with the earlier text still in it, the second process
  // would not be polled at all.
  how.reset();
  for (int i = 0; i < 500 && !how; ++i) {
    how = platform::processEnded(exited);
    if (!how) ::usleep(10000);
  }
  EXPECT_EQ(how, "exit status 3");
  platform::killProcess(exited);  // reaped: must not signal whatever has its id now
}

/// True while `pid` runs (not missing, not a zombie); /proc tells.
bool isAlive(pid_t pid) {
  const std::string stat = readTextFile("/proc/" + std::to_string(pid) + "/stat");
  const std::size_t nameEnd = stat.rfind(')');  // the command name may hold spaces
  if (nameEnd == std::string::npos || nameEnd + 2 >= stat.size()) return false;
  return stat[nameEnd + 2] != 'Z' && stat[nameEnd + 2] != 'X';
}

/// Waits a little for `pid` to stop running (a kill is not instant); true once it has.
bool endsSoon(pid_t pid) {
  for (int i = 0; i < 500; ++i) {
    if (!isAlive(pid)) return true;
    ::usleep(10000);
  }
  return false;
}

/// The live processes of process group `group`, `except` left out.
std::vector<pid_t> groupMembers(pid_t group, pid_t except) {
  std::vector<pid_t> members;
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    const pid_t pid = static_cast<pid_t>(std::stol(name));
    if (pid != except && ::getpgid(pid) == group && isAlive(pid)) members.push_back(pid);
  }
  return members;
}

/// Reads one line from `fd`.
std::string readLine(int fd) {
  std::string line;
  char c;
  while (::read(fd, &c, 1) == 1 && c != '\n') line += c;
  return line;
}

TEST_F(ProcessTest, ProgramLeadsAProcessGroupOfItsOwnWithOnlyItsKeeperBeside) {
  if (!fs::exists("/proc/self/stat")) GTEST_SKIP() << "needs /proc";
  auto started = platform::startProcess({script("long", "exec sleep 60\n"), {}, "", -1});
  ASSERT_TRUE(started.ok()) << started.message();
  const pid_t child = static_cast<pid_t>(started.value().id);
  // Not in our group: the terminal's Ctrl-C reaches us, and we stop it.
  EXPECT_EQ(::getpgid(child), child);
  EXPECT_NE(::getpgrp(), child);

  // The keeper holds the group, and nothing else of ours: no descriptor but
  // its lifeline (no console, no log file, no socket kept open), no directory.
  const std::vector<pid_t> keepers = groupMembers(child, child);
  ASSERT_EQ(keepers.size(), 1u);
  // It lets go of them right after it starts: waited for.
  const std::string proc = "/proc/" + std::to_string(keepers[0]);
  auto descriptors = [&proc] {
    return std::distance(fs::directory_iterator(proc + "/fd"), fs::directory_iterator());
  };
  for (int i = 0; i < 500 && (descriptors() != 1 || fs::read_symlink(proc + "/cwd") != "/"); ++i) ::usleep(10000);
  EXPECT_EQ(descriptors(), 1);
  EXPECT_EQ(fs::read_symlink(proc + "/cwd"), "/");

  platform::killProcess(started.value());
  waitForExit(started.value());
  EXPECT_TRUE(endsSoon(keepers[0]));
}

TEST_F(ProcessTest, KillEndsTheProcessAndEveryProcessOfItsGroup) {
  if (!fs::exists("/proc/self/stat")) GTEST_SKIP() << "needs /proc";
  // A wrapper that starts the real program as its child instead of becoming
  // it, and reports the child's id through the pipe.
  int report[2];
  ASSERT_EQ(::pipe(report), 0);
  const std::string program = script("wrapper", "sleep 60 >/dev/null 2>&1 &\necho $!\nwait\n");
  auto started = platform::startProcess({program, {}, "", report[1]});
  ::close(report[1]);
  ASSERT_TRUE(started.ok()) << started.message();
  const pid_t grandchild = static_cast<pid_t>(std::stol(readLine(report[0])));
  ::close(report[0]);
  ASSERT_TRUE(isAlive(grandchild));

  platform::killProcess(started.value());
  const int status = waitForExit(started.value());
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
  EXPECT_TRUE(endsSoon(grandchild)) << "the wrapper's program outlived the stop";
  if (isAlive(grandchild)) ::kill(grandchild, SIGKILL);
  // Killed, its other members (the keeper) take a moment to end.
  const pid_t group = static_cast<pid_t>(started.value().id);
  for (int i = 0; i < 500 && !groupMembers(group, 0).empty(); ++i) ::usleep(10000);
  EXPECT_THAT(groupMembers(group, 0), testing::IsEmpty());
}

#ifdef __linux__
/// A starter: a fork of this process standing in for a harness, which
/// started a program and waits to be killed.
struct Starter {
  pid_t pid = -1;
  pid_t reported = -1;  ///< The process id that is the program's first line of output.
};

/// Forks a starter, which starts `program` with its output on a pipe, and
/// returns once the starter's start has returned: the program may print its
/// line before the starter has made the program's keeper.
Starter startInAStarter(const std::string& program) {
  Starter starter;
  int output[2];
  int started[2];
  if (::pipe(output) != 0) return starter;
  if (::pipe(started) != 0) return starter;
  starter.pid = ::fork();
  if (starter.pid == 0) {
    ::close(output[0]);
    ::close(started[0]);
    (void)platform::startProcess({program, {}, "", output[1]});
    ::close(output[1]);
    (void)!::write(started[1], "s", 1);
    ::pause();
    ::_exit(0);
  }
  ::close(output[1]);
  ::close(started[1]);
  const std::string line = readLine(output[0]);
  ::close(output[0]);
  char byte;
  while (::read(started[0], &byte, 1) < 0 && errno == EINTR) {
  }
  ::close(started[0]);
  if (!line.empty()) starter.reported = static_cast<pid_t>(std::stol(line));
  return starter;
}

/// Kills `starter` and waits up to five seconds for `orphan`, which comes to
/// this process (a subreaper for the test) once its parent is gone, to end.
/// Its wait status, or nothing when it was still running (it is then
/// killed). Whatever else came to us (a keeper, a wrapper) is reaped, and
/// this process is no subreaper after.
std::optional<int> killStarterAndWaitForOrphan(const Starter& starter, pid_t orphan) {
  ::kill(starter.pid, SIGKILL);
  int status = 0;
  ::waitpid(starter.pid, &status, 0);
  pid_t waited = 0;
  for (int i = 0; i < 500 && waited != orphan; ++i) {
    waited = ::waitpid(orphan, &status, WNOHANG);  // -1 while it is not ours yet
    if (waited != orphan) ::usleep(10000);
  }
  if (waited != orphan) ::kill(orphan, SIGKILL);
  while (::waitpid(-1, nullptr, WNOHANG) > 0) {
  }
  ::prctl(PR_SET_CHILD_SUBREAPER, 0);
  if (waited != orphan) return std::nullopt;
  return status;
}

TEST_F(ProcessTest, ChildIsKilledWhenTheProcessThatStartedItIsKilled) {
  // A harness killed with SIGKILL (or by the OOM killer) must not leave its
  // signer running. The starter is a fork of this test; its orphan comes to
  // this process (a subreaper for the test), which can then see how it ended.
  ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
  const Starter starter = startInAStarter(script("long", "echo $$\nexec sleep 60 >/dev/null\n"));
  ASSERT_GT(starter.reported, 0);

  // The orphan is ours now; it must end without anyone killing it.
  const std::optional<int> status = killStarterAndWaitForOrphan(starter, starter.reported);
  ASSERT_TRUE(status) << "the child outlived the process that started it";
  EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == SIGKILL);
}

TEST_F(ProcessTest, WhatTheChildStartedIsKilledWhenTheProcessThatStartedItIsKilled) {
  // The parent-death signal reaches only the child; the keeper ends the rest
  // of its group. A wrapper's program, orphaned, comes to this process (a
  // subreaper for the test), which can then see how it ended.
  ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
  // The wrapper reports its program's id.
  const Starter starter = startInAStarter(script("wrapper", "sleep 60 >/dev/null 2>&1 &\necho $!\nwait\n"));
  ASSERT_GT(starter.reported, 0);

  const std::optional<int> status = killStarterAndWaitForOrphan(starter, starter.reported);
  ASSERT_TRUE(status) << "the wrapper's program outlived the process that started it";
  EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == SIGKILL);
}
#endif

TEST_F(ProcessTest, KillOfAProcessThatAlreadyEndedIsHarmless) {
  auto started = platform::startProcess({script("quick", "exit 7\n"), {}, "", -1});
  ASSERT_TRUE(started.ok()) << started.message();
  siginfo_t info{};
  // WNOWAIT waits for the exit but leaves the child unreaped. Its id therefore cannot be reused
  // before the kill, and its status 7 can still be collected afterwards.
  ASSERT_EQ(::waitid(P_PID, static_cast<id_t>(started.value().id), &info, WEXITED | WNOWAIT), 0);
  platform::killProcess(started.value());
  const int status = waitForExit(started.value());
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 7);
}

}  // namespace
