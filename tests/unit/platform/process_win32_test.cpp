// Child processes on Windows, run against a small program of the tests
// (tests/tools/child_win32.cpp) that reports what it was given.
#include "platform/process.h"

#include <windows.h>
#include <shellapi.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/command_line_win32.h"
#include "platform/files.h"
#include "platform/harness_job_win32.h"
#include "platform/wide_text_win32.h"
#include "support/environment.h"
#include "support/host_paths.h"
#include "support/subprocess.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::StartsWith;
using testsupport::ScopedEnvironmentVariable;
using namespace std::chrono_literals;

// ---------------------------------------------------------------------------
// The command line

/// How Windows splits `line` into arguments.
std::vector<std::wstring> splitByWindows(const std::wstring& line) {
  int count = 0;
  wchar_t** words = ::CommandLineToArgvW(line.c_str(), &count);
  // The words and the array of pointers to them sit in one block from CommandLineToArgvW, so they
  // are copied into strings of their own before a single LocalFree releases both.
  std::vector<std::wstring> split(words, words + count);
  ::LocalFree(words);
  return split;
}

// The check is a round trip: what `commandLine` joins, Windows must split back into the same list.
// The hard cases are backslashes before a quote, where they stop being plain text, and arguments
// that would split or vanish without quotes, such as "two words" and the empty one.
TEST(CommandLineTest, EveryArgumentComesBackWholeAsWindowsSplitsTheLine) {
  const std::vector<std::wstring> args = {
      L"plain",
      L"",
      L"two words",
      L"tab\there",
      L"\"quoted\"",
      L"say \"hi\" now",
      L"back\\slash",
      L"ends with backslash\\",
      L"ends with two\\\\",
      L"\\\"backslash then quote",
      L"a\\\\\"b",
      L"-test-config",
      L"C:\\Program Files\\Divoverod\\config teste.json",
      L"a\u00e7\u00e3o \u00e9",
  };
  const std::wstring line = platform::commandLine(L"C:\\dir with space\\java.exe", args);
  // The program is the first word of the line and its path has spaces, so it needs quotes too;
  // without them the split would begin with "C:\dir" and shift the rest.
  std::vector<std::wstring> expected = {L"C:\\dir with space\\java.exe"};
  expected.insert(expected.end(), args.begin(), args.end());
  EXPECT_EQ(splitByWindows(line), expected) << platform::narrow(line);
}

TEST(CommandLineTest, PlainWordsAreLeftAsTheyAre) {
  EXPECT_EQ(platform::quoteArgument(L"-Dws=65156"), L"-Dws=65156");
  EXPECT_EQ(platform::quoteArgument(L"back\\slash"), L"back\\slash");
  // Without the pair of quotes an empty argument would leave no trace on the line, and those after
  // it would move up by one.
  EXPECT_EQ(platform::quoteArgument(L""), L"\"\"");
  // The space calls for quotes, and the last backslash is doubled because it now stands before the
  // closing quote: a single one would turn that quote into text and leave the argument open.
  EXPECT_EQ(platform::quoteArgument(L"a b\\"), L"\"a b\\\\\"");
  EXPECT_EQ(platform::quoteArgument(L"x\"y"), L"\"x\\\"y\"");
}

// ---------------------------------------------------------------------------
// Starting, ending and killing

class ProcessTest : public testing::Test {
 protected:
  /// The test child, copied to `relative` under the test directory.
  std::string child(const std::string& relative) {
    // `make_preferred` turns "bin/tool.exe" into "bin\tool.exe", so that the returned text can be
    // compared as it is with the path in the child's "exe: " line.
    const fs::path path = fs::path(dir_.path() / relative).make_preferred();
    fs::create_directories(path.parent_path());
    fs::copy_file(testsupport::localPath(TEST_CHILD_BINARY), path, fs::copy_options::overwrite_existing);
    return path.string();
  }

  /// Starts `request` with its output in out.txt; waits for its end.
  std::vector<std::string> runToEnd(platform::LaunchRequest request) {
    auto out = platform::OutputFile::create(dir_.file("out.txt"), 0644);
    // EXPECT and not ASSERT: a GoogleTest ASSERT returns without a value, which a function that
    // returns a vector cannot do.
    EXPECT_TRUE(out.ok()) << out.message();
    request.outputHandle = out.value()->handle();
    auto started = platform::startProcess(request);
    EXPECT_TRUE(started.ok()) << started.message();
    if (!started.ok()) return {};
    // The wait comes before the read, because the file holds the complete report once the child
    // has ended.
    waitFor(started.value());
    out.value()->close();
    return testsupport::splitLines(testsupport::readTextFile(dir_.file("out.txt")));
  }

  static void waitFor(const platform::ProcessHandle& handle) {
    // The limit is 30 seconds, given in milliseconds. A hung child yields WAIT_TIMEOUT and a
    // failed check instead of a test run that stays stuck.
    EXPECT_EQ(::WaitForSingleObject(reinterpret_cast<HANDLE>(handle.native), 30000), WAIT_OBJECT_0);
  }

  // GoogleTest builds a new fixture for each test, so the copied programs and out.txt of one test
  // do not meet those of another.
  testsupport::TempDir dir_;
};

// `ElementsAre` wants these lines and no others, in this order, so a lost, split or extra argument
// fails it. The empty argument must show as a bare "arg: ", and "0 bytes" means that the child
// found its input already at its end.
TEST_F(ProcessTest, StartsWithArgumentsUnchangedInTheWorkingDirectoryAndNothingToRead) {
  const std::string program = child("bin/tool.exe");
  const std::string work = dir_.file("work \u00e9");
  ASSERT_TRUE(platform::createDirectory(work, 0755).ok());
  platform::LaunchRequest request;
  request.program = program;
  request.args = {"-Dws=", "two words", "", "\"quoted\"", "C:\\ends\\", "a\u00e7\u00e3o"};
  request.workingDirectory = work;

  EXPECT_THAT(runToEnd(request),
              ElementsAre("exe: " + program, "arg: -Dws=", "arg: two words", "arg: ", "arg: \"quoted\"", "arg: C:\\ends\\",
                          "arg: a\u00e7\u00e3o", "cwd: " + request.workingDirectory, "stdin: 0 bytes"));
}

TEST_F(ProcessTest, OnlyTheStandardHandlesAreInherited) {
  // An inheritable handle of ours that the child must not get.
  SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
  const HANDLE event = ::CreateEventW(&inheritable, TRUE, FALSE, nullptr);
  ASSERT_NE(event, nullptr);
  // An inherited handle has the same value in the child as here, so the number is enough for the
  // child to look for it. It travels in the environment that the child takes from this process.
  ScopedEnvironmentVariable probe("TEST_CHILD_HANDLE", std::to_string(reinterpret_cast<std::uintptr_t>(event)));
  platform::LaunchRequest request;
  request.program = child("tool.exe");

  EXPECT_THAT(runToEnd(request), testing::Contains("handle: closed"));
  ::CloseHandle(event);
}

TEST_F(ProcessTest, StandardOutputAndErrorGoToTheGivenFile) {
  // The line break makes the text a line of its own; `Contains` compares it with whole lines from
  // `runToEnd`.
  ScopedEnvironmentVariable error("TEST_CHILD_STDERR", "to the error output\n");
  platform::LaunchRequest request;
  request.program = child("tool.exe");
  EXPECT_THAT(runToEnd(request), testing::Contains("to the error output"));
}

TEST_F(ProcessTest, ProgramIsLookedUpOnPathAsAnExeOnly) {
  // "java" is java.exe from the first directory of PATH that has one; a
  // java.bat or a java without extension does not count.
  child("first/java.bat");
  testsupport::writeTextFile(dir_.path() / "first" / "java", "not a program");
  child("second/java.exe");
  child("third/java.exe");
  // PATH is replaced as a whole, so a Java installed on the machine cannot be found by mistake.
  // The second directory stands in quotes, and the lookup must take them off to arrive at
  // second\java.exe.
  ScopedEnvironmentVariable path("PATH", (dir_.path() / "first").string() + ";\"" +
                                             (dir_.path() / "second").string() + "\";" +
                                             (dir_.path() / "third").string());
  fs::create_directory(dir_.path() / "work");
  platform::LaunchRequest request;
  request.program = "java";
  request.args = {"-version"};
  request.workingDirectory = (dir_.path() / "work").string();
  EXPECT_THAT(runToEnd(request), ElementsAre("exe: " + (dir_.path() / "second" / "java.exe").string(),
                                             "arg: -version", "cwd: " + request.workingDirectory,
                                             "stdin: 0 bytes"));

  // The same request now meets java.bat and a bare "java" in the first directory and nothing in
  // the other two, so it must fail rather than run one of them.
  fs::remove(dir_.path() / "second" / "java.exe");
  fs::remove(dir_.path() / "third" / "java.exe");
  auto missing = platform::startProcess(request);
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.message(), "cannot run \"java\": not found in any directory of PATH");
}

TEST_F(ProcessTest, FailuresNameWhatFailed) {
  platform::LaunchRequest request;
  request.program = child("tool.exe");
  // The program exists, so the absent directory is the one thing that can fail here.
  request.workingDirectory = dir_.file("absent");
  auto noDirectory = platform::startProcess(request);
  ASSERT_FALSE(noDirectory.ok());
  EXPECT_THAT(noDirectory.message(), StartsWith("chdir " + dir_.file("absent") + ": "));

  testsupport::writeTextFile(dir_.path() / "broken.exe", "not a program");
  request.program = dir_.file("broken.exe");
  // Cleared so that the absent directory cannot fail first and hide the fault of the program.
  request.workingDirectory.clear();
  auto broken = platform::startProcess(request);
  ASSERT_FALSE(broken.ok());
  EXPECT_THAT(broken.message(), StartsWith("fork/exec " + dir_.file("broken.exe") + ": "));

  request.program = dir_.file("absent.exe");
  auto absent = platform::startProcess(request);
  ASSERT_FALSE(absent.ok());
  EXPECT_THAT(absent.message(), StartsWith("exec: \"" + dir_.file("absent.exe") + "\": "));
}

TEST_F(ProcessTest, EndIsSeenWithItsExitCodeWithoutWaiting) {
  ScopedEnvironmentVariable status("TEST_CHILD_EXIT", "3");
  ScopedEnvironmentVariable sleep("TEST_CHILD_SLEEP_MS", "500");
  platform::LaunchRequest request;
  request.program = child("tool.exe");
  auto started = platform::startProcess(request);
  ASSERT_TRUE(started.ok()) << started.message();
  platform::ProcessHandle handle = started.value();
  // The half second of sleep keeps the child alive for this first look, which must come back with
  // no value. The look after the wait gives the exit code and sets `ended` in the same handle.
  EXPECT_EQ(platform::processEnded(handle), std::nullopt);
  waitFor(handle);
  EXPECT_EQ(platform::processEnded(handle), "exit status 3");
  EXPECT_TRUE(handle.ended);
}

TEST_F(ProcessTest, StartedProcessIsInTheHarnessJobFromTheStart) {
  // The job ends the child with the harness, however the harness ends; the
  // child is put in it before it runs, not after.
  ScopedEnvironmentVariable sleep("TEST_CHILD_SLEEP_MS", "500");
  platform::LaunchRequest request;
  request.program = child("tool.exe");
  auto started = platform::startProcess(request);
  ASSERT_TRUE(started.ok()) << started.message();
  platform::ProcessHandle handle = started.value();
  BOOL inJob = FALSE;
  // This has to hold before the next call: given a null job, IsProcessInJob asks whether the
  // process is in any job at all, and a job other than the harness's would satisfy it.
  ASSERT_NE(platform::harnessJob(), nullptr);
  ASSERT_TRUE(::IsProcessInJob(reinterpret_cast<HANDLE>(handle.native), platform::harnessJob(), &inJob));
  EXPECT_TRUE(inJob);
  // And it runs: a child left suspended would never end by itself.
  waitFor(handle);
  EXPECT_EQ(platform::processEnded(handle), "exit status 0");
}

TEST_F(ProcessTest, KillEndsTheProcessWithCodeOneAtOnce) {
  // The sleep is longer than the 30 seconds that `waitFor` allows, so a kill without effect fails
  // there.
  ScopedEnvironmentVariable sleep("TEST_CHILD_SLEEP_MS", "60000");
  platform::LaunchRequest request;
  request.program = child("tool.exe");
  auto started = platform::startProcess(request);
  ASSERT_TRUE(started.ok()) << started.message();
  platform::ProcessHandle handle = started.value();
  platform::killProcess(handle);
  waitFor(handle);
  EXPECT_EQ(platform::processEnded(handle), "exit status 1");
  platform::killProcess(handle);  // seen ended: nothing is left to kill
}

TEST_F(ProcessTest, CaptureKeepsBothStreamsAndTheStatus) {
  ScopedEnvironmentVariable error("TEST_CHILD_STDERR", "version \"17.0.2\"\n");
  const std::string program = child("tool.exe");
  auto run = platform::runAndCapture(program, {"-version"}, 10s, 64 * 1024);
  EXPECT_TRUE(run.succeeded);
  EXPECT_FALSE(run.timedOut);
  // One string holds both streams: the "arg: " line comes from standard output, the version text
  // from standard error.
  EXPECT_THAT(run.output, HasSubstr("arg: -version\n"));
  EXPECT_THAT(run.output, HasSubstr("version \"17.0.2\"\n"));

  ScopedEnvironmentVariable status("TEST_CHILD_EXIT", "1");
  // A program that ran and ended with 1 and one that could not be started both come back as a
  // result with `succeeded` false.
  EXPECT_FALSE(platform::runAndCapture(program, {}, 10s, 64 * 1024).succeeded);
  EXPECT_FALSE(platform::runAndCapture(dir_.file("absent.exe"), {}, 10s, 64 * 1024).succeeded);
}

TEST_F(ProcessTest, CaptureKeepsTheFirstBytesOnly) {
  // The child writes over three times the limit of 64 KiB. It must still end well within its 10
  // seconds, so reaching the limit may neither stall it nor count as a failure.
  ScopedEnvironmentVariable bytes("TEST_CHILD_OUTPUT_BYTES", std::to_string(200 * 1024));
  auto run = platform::runAndCapture(child("tool.exe"), {}, 10s, 64 * 1024);
  EXPECT_TRUE(run.succeeded);
  EXPECT_EQ(run.output.size(), 64u * 1024);
  EXPECT_THAT(run.output, StartsWith("exe: "));
}

TEST_F(ProcessTest, CaptureThatRunsPastTheLimitKillsTheProgram) {
  ScopedEnvironmentVariable sleep("TEST_CHILD_SLEEP_MS", "60000");
  const auto start = std::chrono::steady_clock::now();
  auto run = platform::runAndCapture(child("tool.exe"), {}, 1s, 64 * 1024);
  // The bound lies far above the limit of 1 second, to leave room for a slow machine, and far
  // below the 60 seconds of sleep, so it tells a kill from a wait.
  EXPECT_LT(std::chrono::steady_clock::now() - start, 30s);
  EXPECT_FALSE(run.succeeded);
  EXPECT_TRUE(run.timedOut);
  // What the child wrote before the kill is kept, down to the last line of its report.
  EXPECT_THAT(run.output, HasSubstr("stdin: 0 bytes"));
}

}  // namespace
