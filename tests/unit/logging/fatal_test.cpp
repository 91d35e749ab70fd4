#include "logging/fatal.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace logging {
namespace {

using ::testing::ExitedWithCode;

// The date-time prefix of a line, in the regular expressions that death
// tests take on every platform (on Windows GoogleTest's own simple ones,
// which have no character classes).
const std::string kPrefix = "..../../.. ..:..:.. ";

// The whole error output of a fatal route ending in `tail`.
std::string errorOutput(const std::string& tail) { return "^" + kPrefix + tail + "$"; }

TEST(FatalTest, WritesOnePrefixedLineAndExitsWithOne) {
  EXPECT_EXIT(fatal("Failed to create synthetic log file: no such directory"), ExitedWithCode(1),
              errorOutput("Failed to create synthetic log file: no such directory\n"));
}

TEST(FatalTest, RunsTheCleanupAfterTheLineWithTheMessage) {
  EXPECT_EXIT(
      {
        setFatalCleanup([](std::string_view message) { std::fprintf(stderr, "cleanup after %.*s\n",
                                                                    static_cast<int>(message.size()), message.data()); });
        fatal("boom");
      },
      ExitedWithCode(1), errorOutput("boom\ncleanup after boom\n"));
}

TEST(FatalTest, OnlyTheLastRegisteredCleanupRuns) {
  EXPECT_EXIT(
      {
        setFatalCleanup([](std::string_view) { std::fputs("first\n", stderr); });
        setFatalCleanup([](std::string_view) { std::fputs("second\n", stderr); });
        fatal("boom");
      },
      ExitedWithCode(1), errorOutput("boom\nsecond\n"));
}

TEST(FatalTest, ACleanupThatFailsFatallyRunsOnce) {
  EXPECT_EXIT(
      {
        setFatalCleanup([](std::string_view) { fatal("stop failed"); });
        fatal("boom");
      },
      ExitedWithCode(1),
      errorOutput("boom\n" + kPrefix + "stop failed\n"));
}

}  // namespace
}  // namespace logging
