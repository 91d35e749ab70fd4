// The command line as users meet it: help and option errors from the real
// binary, before the run does anything else, and the warning about arguments
// after the options.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "config/options.h"
#include "e2e/run_fixture.h"
#include "support/subprocess.h"
#include "support/temp_dir.h"
#include "support/testar_command.h"

namespace {

using e2e::RunTest;

class OptionsEndToEndTest : public ::testing::Test {
 protected:
  /// Runs the harness under test in the empty working directory.
  testsupport::ProcessOutcome run(const std::vector<std::string>& args) {
    return testsupport::runTestar(args, options());
  }

  /// Runs the harness under test by the relative path `program`. Under Wine,
  /// whose loader names the program it starts by its full path, the path is
  /// given to a Windows parent, cmd.exe, as a tester would type it.
  testsupport::ProcessOutcome runAs(const std::string& program, const std::vector<std::string>& args) {
    if (!testsupport::testarUnderWine()) return testsupport::runProcess(program, args, options());
    std::vector<std::string> all = {"cmd.exe", "/c", program};
    all.insert(all.end(), args.begin(), args.end());
    return testsupport::runProcess(testsupport::testarCommand().program, all, options());
  }

  testsupport::RunOptions options() const {
    testsupport::RunOptions options;
    options.workingDirectory = dir_.path().string();
    options.timeoutSeconds = 60;
    return options;
  }

  bool workingDirectoryIsEmpty() const { return std::filesystem::is_empty(dir_.path()); }

  /// The harness under test by a path relative to the working directory.
  std::string binaryFromWorkingDirectory() const {
    if (!testsupport::testarUnderWine()) return std::filesystem::relative(TESTAR_BINARY, dir_.path()).string();
    const std::string exe = testsupport::testarCommand().leadingArgs.back();
    return testsupport::testarPath(std::filesystem::relative(exe, dir_.path()).string());
  }

 private:
  testsupport::TempDir dir_;
};

TEST_F(OptionsEndToEndTest, HelpPrintsTheUsageAndExitsWithZero) {
  const std::vector<std::vector<std::string>> cases = {{"-h"}, {"-help"}, {"--help"}, {"-help=x"}};
  for (const auto& args : cases) {
    SCOPED_TRACE(args[0]);
    const testsupport::ProcessOutcome outcome = run(args);
    EXPECT_EQ(outcome.exitStatus, 0);
    EXPECT_EQ(outcome.err, config::usageText(testsupport::testarProgramName()));
    EXPECT_EQ(outcome.out, "");
    EXPECT_TRUE(workingDirectoryIsEmpty());
  }
}

TEST_F(OptionsEndToEndTest, UsageNamesTheProgramPathAsInvoked) {
  const std::string relative = binaryFromWorkingDirectory();
  ASSERT_NE(relative, testsupport::testarProgramName());
  const testsupport::ProcessOutcome outcome = runAs(relative, {"-h"});
  EXPECT_EQ(outcome.exitStatus, 0);
  EXPECT_EQ(outcome.err, config::usageText(relative));
}

TEST_F(OptionsEndToEndTest, OptionErrorsPrintTheirLineAndTheUsageAndExitWithTwo) {
  const struct {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"-x"}, "flag provided but not defined: -x"},
      {{"-update", "-t"}, "flag needs an argument: -t"},
      {{"-bg=yes"}, "invalid boolean value \"yes\" for -bg: parse error"},
      {{"---x"}, "bad flag syntax: ---x"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    const testsupport::ProcessOutcome outcome = run(c.args);
    EXPECT_EQ(outcome.exitStatus, 2);
    EXPECT_EQ(outcome.err, c.message + "\n" + config::usageText(testsupport::testarProgramName()));
    EXPECT_EQ(outcome.out, "");
    EXPECT_TRUE(workingDirectoryIsEmpty());
  }
}

// "-update false" switches update mode on and ends the options at "false":
// the run goes on as before (every test, every golden file rewritten), but
// the first line it writes names what it ignored.
TEST_F(RunTest, ArgumentsAfterTheOptionsAreNamedFirstThenTheRunGoesOnAsBefore) {
  testsupport::writeTextFile(dir_.path() / "cat.json", "[" + e2e::scriptedEntry("PDF-A", R"({"v":1})") + "," +
                                                           e2e::scriptedEntry("PDF-C", R"({"v":2})") + "]");
  const std::vector<std::string> options = {"-t", "cat.json", "-ws", portText(), "-timeout", "2", "-update"};
  const testsupport::ProcessOutcome plain = runTestar(options);
  ASSERT_EQ(plain.exitStatus, 0) << plain.err;
  EXPECT_EQ(plain.err, "");
  std::filesystem::remove_all(dir_.path() / "golden_files");

  // Both streams in one pipe, to see which line comes first.
  std::string command = testsupport::testarShellCommand();
  for (const std::string& word : options) command += " '" + word + "'";
  command += " false -run PDF-C 2>&1";
  testsupport::RunOptions run;
  run.workingDirectory = dir_.path().string();
  run.extraEnvironment = environment_;
  const testsupport::ProcessOutcome warned = testsupport::runProcess("/bin/sh", {"-c", command}, run);

  EXPECT_EQ(warned.exitStatus, 0) << warned.out;
  const std::vector<std::string> lines = consoleLines(warned);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.front(), "Warning: testar takes no arguments after its options; ignored: false -run PDF-C "
                           "(a boolean option is switched off with =, as in -update=false)");
  EXPECT_NE(warned.out.substr(0, warned.out.find('\n')), lines.front()) << "the warning has no date-time prefix";
  EXPECT_EQ(std::vector<std::string>(lines.begin() + 1, lines.end()), consoleLines(plain));
  EXPECT_EQ(file("golden_files/PDF-A.golden"), "{\n  \"v\": 1\n}\n");
  EXPECT_EQ(file("golden_files/PDF-C.golden"), "{\n  \"v\": 2\n}\n");
}

}  // namespace
