// The command line as users meet it: help and option errors from the real
// binary, before the run does anything else.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "config/options.h"
#include "support/subprocess.h"
#include "support/temp_dir.h"

namespace {

class OptionsEndToEndTest : public ::testing::Test {
 protected:
  /// Runs the binary by `program` in the empty working directory.
  testsupport::ProcessOutcome run(const std::string& program, const std::vector<std::string>& args) {
    testsupport::RunOptions options;
    options.workingDirectory = dir_.path().string();
    options.timeoutSeconds = 60;
    return testsupport::runProcess(program, args, options);
  }

  bool workingDirectoryIsEmpty() const { return std::filesystem::is_empty(dir_.path()); }

  std::string binaryFromWorkingDirectory() const {
    return std::filesystem::relative(TESTAR_BINARY, dir_.path()).string();
  }

 private:
  testsupport::TempDir dir_;
};

TEST_F(OptionsEndToEndTest, HelpPrintsTheUsageAndExitsWithZero) {
  const std::vector<std::vector<std::string>> cases = {{"-h"}, {"-help"}, {"--help"}, {"-help=x"}};
  for (const auto& args : cases) {
    SCOPED_TRACE(args[0]);
    const testsupport::ProcessOutcome outcome = run(TESTAR_BINARY, args);
    EXPECT_EQ(outcome.exitStatus, 0);
    EXPECT_EQ(outcome.err, config::usageText(TESTAR_BINARY));
    EXPECT_EQ(outcome.out, "");
    EXPECT_TRUE(workingDirectoryIsEmpty());
  }
}

TEST_F(OptionsEndToEndTest, UsageNamesTheProgramPathAsInvoked) {
  const std::string relative = binaryFromWorkingDirectory();
  ASSERT_NE(relative, TESTAR_BINARY);
  const testsupport::ProcessOutcome outcome = run(relative, {"-h"});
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
    const testsupport::ProcessOutcome outcome = run(TESTAR_BINARY, c.args);
    EXPECT_EQ(outcome.exitStatus, 2);
    EXPECT_EQ(outcome.err, c.message + "\n" + config::usageText(TESTAR_BINARY));
    EXPECT_EQ(outcome.out, "");
    EXPECT_TRUE(workingDirectoryIsEmpty());
  }
}

}  // namespace
