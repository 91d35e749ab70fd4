/*
 * Captures the process's standard output and error to check what the console helpers print and
 * when. Raw descriptor writes are mixed in between the helpers' own lines, so text left waiting in
 * a buffer would show up in the wrong order.
 */
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "logging/line_logger.h"
#include "support/descriptors.h"

namespace logging {
namespace {

TEST(ConsoleTest, PrintLineAddsOneLineFeedAndNoPrefix) {
  // The line feed is added unconditionally, so "ends\n" prints a blank line after it, unlike
  // LineLogger, which leaves an ended line as it is.
  const struct {
    std::string text;
    std::string printed;
  } cases[] = {
      {"URL do servidor: wss://127.0.0.1:65156/signer/", "URL do servidor: wss://127.0.0.1:65156/signer/\n"},
      {"", "\n"},
      {"ends\n", "ends\n\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    ::testing::internal::CaptureStdout();
    printLine(c.text);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), c.printed);
  }
}

// Console lines are flushed as they are written, so output that reaches the
// same descriptor by another route (a child process, a raw write) comes after.
TEST(ConsoleTest, LinesAreFlushedBeforeLaterOutput) {
  ::testing::internal::CaptureStdout();
  printLine("first");
  ASSERT_TRUE(testsupport::writeToDescriptor(1, "second\n"));
  // The sink adds no line feed of its own; the caller supplies it.
  EXPECT_TRUE(standardOutput().write("third\n").ok());
  ASSERT_TRUE(testsupport::writeToDescriptor(1, "fourth\n"));
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "first\nsecond\nthird\nfourth\n");
}

TEST(ConsoleTest, ErrorLoggerWritesPrefixedLinesToTheErrorOutput) {
  ::testing::internal::CaptureStderr();
  errorLogger().log("Failed to compare");
  ASSERT_TRUE(testsupport::writeToDescriptor(2, "after\n"));
  const std::string err = ::testing::internal::GetCapturedStderr();
  // regex_match has to cover the whole capture, so the raw "after" must follow the complete logged
  // line.
  EXPECT_TRUE(std::regex_match(err, std::regex(R"(\d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2} Failed to compare\nafter\n)")))
      << err;
}

}  // namespace
}  // namespace logging
