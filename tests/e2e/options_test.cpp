// The command line as users meet it: help and option errors from the real
// binary, before the run does anything else.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "config/options.h"
#include "support/subprocess.h"
#include "support/temp_dir.h"
#include "support/testar_command.h"

namespace {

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

}  // namespace
