#include "signer/launcher.h"
#include "config/run_files.h"
#include "support/java_arguments.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

namespace {

using testsupport::expectedJavaArguments;
using testsupport::ModuleOptions;

// `output` is the raw text given to the parser and `major` the result it must give, fallbacks
// included.
struct VersionCase {
  const char* output;
  int major;
};

class ParseJavaVersionTest : public testing::TestWithParam<VersionCase> {};

TEST_P(ParseJavaVersionTest, ReadsTheMajorVersion) {
  // The raw text goes into the failure message because a parameterised test's default name only
  // carries the case's index.
  EXPECT_EQ(signer::parseJavaVersion(GetParam().output), GetParam().major) << GetParam().output;
}

// A first number of 1 gives way to the second when that one can be read: "1.8.0_202" gives 8,
// while "1.x" and "1." stay at 1. Other first numbers stand, so "-3.1" gives -3, and a first part
// that is no number gives 8, as in "9-ea". A value past the 64-bit range counts as unreadable and
// gives 8, unlike one that only exceeds int.
INSTANTIATE_TEST_SUITE_P(
    Launcher, ParseJavaVersionTest,
    testing::Values(
        // What real runtimes print (on the error output, captured together).
        VersionCase{"java version \"1.8.0_202\"\nJava(TM) SE Runtime Environment (build 1.8.0_202-b08)\n", 8},
        VersionCase{"openjdk version \"11.0.2\" 2019-01-15\nOpenJDK Runtime Environment 18.9\n", 11},
        VersionCase{"openjdk version \"17\" 2021-09-14\n", 17},
        VersionCase{"openjdk version \"21.0.1\" 2023-10-17\nOpenJDK 64-Bit Server VM \"x\"\n", 21},
        // The version text alone.
        VersionCase{"\"1.8\"", 8}, VersionCase{"\"1\"", 1}, VersionCase{"\"1.x\"", 1}, VersionCase{"\"1.\"", 1},
        VersionCase{"\"9-ea\"", 8}, VersionCase{"\"+11\"", 11}, VersionCase{"\"-3.1\"", -3},
        VersionCase{"\"1.-3\"", -3}, VersionCase{"\"1.+9\"", 9}, VersionCase{"\"01.8\"", 8},
        VersionCase{"\"0\"", 0}, VersionCase{"\"\"", 8},
        // Signs and digits only, nothing else.
        VersionCase{"\" 17\"", 8}, VersionCase{"\"17 \"", 8}, VersionCase{"\"+\"", 8}, VersionCase{"\"+-1\"", 8},
        VersionCase{"\"--1\"", 8}, VersionCase{"\"1_8\"", 8}, VersionCase{"\".17\"", 8},
        // Only the text between the first two quotes counts.
        VersionCase{"no quote at all", 8}, VersionCase{"only one \"17", 8}, VersionCase{"", 8},
        VersionCase{"a \"11\" then \"17\"", 11},
        // The signed 64-bit range, clamped to int beyond it.
        VersionCase{"\"9223372036854775807\"", INT_MAX}, VersionCase{"\"9223372036854775808\"", 8},
        VersionCase{"\"-9223372036854775808\"", INT_MIN}, VersionCase{"\"1.99999999999\"", INT_MAX}));

TEST(LaunchArgumentsTest, Java8WithoutTestConfiguration) {
  EXPECT_EQ(signer::launchArguments("65156", 8, ""), expectedJavaArguments("65156", ModuleOptions::kWithout));
}

TEST(LaunchArgumentsTest, Java8WithTestConfiguration) {
  EXPECT_EQ(signer::launchArguments("65156", 8, "/home/t/test-config.json"),
            expectedJavaArguments("65156", ModuleOptions::kWithout, "/home/t/test-config.json"));
}

TEST(LaunchArgumentsTest, Java17WithoutTestConfiguration) {
  EXPECT_EQ(signer::launchArguments("65156", 17, ""), expectedJavaArguments("65156", ModuleOptions::kWith));
}

TEST(LaunchArgumentsTest, Java17WithTestConfiguration) {
  EXPECT_EQ(signer::launchArguments("1234", 17, "/c/with space.json"),
            expectedJavaArguments("1234", ModuleOptions::kWith, "/c/with space.json"));
}

TEST(LaunchArgumentsTest, EmptyPortStillGivesItsOwnArgument) {
  const std::vector<std::string> args = signer::launchArguments("", 8, "");
  // Stops the test before `args[4]` is read if the list is too short.
  ASSERT_EQ(args.size(), 8u);
  EXPECT_EQ(args[4], "-Dws=");
}

TEST(LaunchArgumentsTest, ModuleOptionsOnlyAboveJava8) {
  struct Case {
    int major;
    std::size_t size;
  };
  // Versions 9 and 21 give 8 base arguments + 7 module options = 15; the others, zero and negative
  // ones included, give the plain 8.
  for (const Case& c : {Case{9, 15}, Case{21, 15}, Case{8, 8}, Case{1, 8}, Case{0, 8}, Case{-3, 8}}) {
    const std::vector<std::string> args = signer::launchArguments("65156", c.major, "");
    EXPECT_EQ(args.size(), c.size) << "Java " << c.major;
    EXPECT_EQ(args.back(), "-bg") << "Java " << c.major;
  }
}

TEST(SignerLogFileNameTest, SuffixGoesInUnchanged) {
  // An empty suffix drops the dash as well.
  EXPECT_EQ(config::signerLogFileName(""), "divoverod-bg.log");
  EXPECT_EQ(config::signerLogFileName("A"), "divoverod-bg-A.log");
  EXPECT_EQ(config::signerLogFileName("logs/x y"), "divoverod-bg-logs/x y.log");
}

}  // namespace
