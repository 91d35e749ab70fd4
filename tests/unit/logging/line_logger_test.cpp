/*
 * Checks how LineLogger stamps a line, ends it and passes it to its sinks, and what happens when a
 * sink fails. A RecordingSink stands in for the file, the echo and the error log. The sinks share
 * one journal, which shows the order of writes across them, while each sink's own list holds just
 * the writes that succeeded. Tests compare lines through withoutPrefix, since the timestamp
 * differs from run to run.
 */
#include "logging/line_logger.h"

#include <gtest/gtest.h>

#include <ctime>
#include <iomanip>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace logging {
namespace {

// A sink that records every write, in order, into a journal shared with
// other sinks, and fails on demand.
class RecordingSink : public LineSink {
 public:
  RecordingSink(std::string name, std::vector<std::string>& journal) : name_(std::move(name)), journal_(journal) {}

  // The attempt is journalled before the outcome is decided, so a failed write appears in the
  // journal, marked as failed, but not in `writes`.
  common::Status write(std::string_view bytes) override {
    journal_.push_back(name_ + (fail ? " failed: " : ": ") + std::string(bytes));
    if (fail) return common::Error{"write " + name_ + ": no space left on device"};
    writes.emplace_back(bytes);
    return common::Status::Ok();
  }

  bool fail = false;
  std::vector<std::string> writes;  ///< The successful writes.

 private:
  std::string name_;
  std::vector<std::string>& journal_;
};

class LineLoggerTest : public ::testing::Test {
 protected:
  // Declared before the sinks, which keep a reference to it, so that it is built before them and
  // destroyed after them.
  std::vector<std::string> journal;
  RecordingSink file{"file", journal};
  RecordingSink console{"console", journal};
};

constexpr std::size_t kPrefixLength = 20;  // "YYYY/MM/DD hh:mm:ss "

/// The line without its prefix, after checking that the prefix is well formed.
std::string withoutPrefix(const std::string& line) {
  static const std::regex prefix(R"(\d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2} )");
  // The failure message is cut to 80 characters because some lines in these tests are megabytes
  // long.
  EXPECT_TRUE(std::regex_match(line.substr(0, kPrefixLength), prefix)) << line.substr(0, 80);
  // A failed EXPECT does not stop the function, so a line shorter than the prefix makes substr
  // throw std::out_of_range here.
  return line.substr(kPrefixLength);
}

TEST(TimestampPrefixTest, IsTheLocalTimeNow) {
  const std::time_t before = std::time(nullptr);
  // The text already in the string shows that the prefix is appended and does not replace what is
  // there.
  std::string prefix = "kept|";
  appendTimestampPrefix(prefix);
  const std::time_t after = std::time(nullptr);

  ASSERT_EQ(prefix.substr(0, 5), "kept|");
  prefix.erase(0, 5);
  ASSERT_TRUE(std::regex_match(prefix, std::regex(R"(\d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2} )"))) << prefix;
  std::tm parsed{};
  std::istringstream in(prefix);
  in >> std::get_time(&parsed, "%Y/%m/%d %H:%M:%S");
  ASSERT_FALSE(in.fail()) << prefix;
  // With -1, mktime works out for itself whether daylight saving time applies. The zero left by
  // the initialisation would mean standard time and put the result an hour off in summer.
  parsed.tm_isdst = -1;
  const std::time_t stamped = std::mktime(&parsed);
  // Read back as local time it falls between the clock readings around it.
  EXPECT_GE(stamped, before - 1);
  EXPECT_LE(stamped, after + 1);
}

// One line feed is added unless the text already ends in one, so both "" and "\n" give "\n". Line
// feeds inside the text and a blank line at its end are kept, and a carriage return does not count
// as an ending.
TEST_F(LineLoggerTest, EndsEachLineWithOneLineFeed) {
  const struct {
    std::string text;
    std::string line;
  } cases[] = {
      {"ID: T1, Status: Success", "ID: T1, Status: Success\n"},
      {"already ended\n", "already ended\n"},
      {"", "\n"},
      {"\n", "\n"},
      {"first\nsecond", "first\nsecond\n"},
      {"blank line kept\n\n", "blank line kept\n\n"},
      {"carriage return\r", "carriage return\r\n"},
  };
  LineLogger logger(file);
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.text));
    // Emptied for each case, so that the size check below proves the line arrived in a single
    // write.
    file.writes.clear();
    logger.log(c.text);
    ASSERT_EQ(file.writes.size(), 1u);
    EXPECT_EQ(withoutPrefix(file.writes[0]), c.line);
  }
}

TEST_F(LineLoggerTest, WritesEachLineWholeToTheFileThenToTheEcho) {
  LineLogger logger(file, &console);
  logger.log("one");
  logger.log("two\n");
  ASSERT_EQ(journal.size(), 4u);
  EXPECT_EQ(journal[0].substr(0, 6), "file: ");
  EXPECT_EQ(journal[1].substr(0, 9), "console: ");
  // 6 and 9 are the lengths of "file: " and "console: ". What remains still has its prefix, so
  // equality means that both sinks got the same timestamp too.
  EXPECT_EQ(journal[0].substr(6), journal[1].substr(9));
  EXPECT_EQ(withoutPrefix(journal[0].substr(6)), "one\n");
  // The journal runs file, console, file, console, so entry 3 is the echo of the second line.
  EXPECT_EQ(withoutPrefix(journal[3].substr(9)), "two\n");
}

TEST_F(LineLoggerTest, EchoGetsEveryLineEvenWhenTheFileWriteFails) {
  LineLogger logger(file, &console);
  file.fail = true;
  logger.log("not in the file");
  file.fail = false;
  logger.log("in both");
  ASSERT_EQ(journal.size(), 4u);
  EXPECT_EQ(journal[0].substr(0, 13), "file failed: ");
  ASSERT_EQ(console.writes.size(), 2u);
  EXPECT_EQ(withoutPrefix(console.writes[0]), "not in the file\n");
  EXPECT_EQ(withoutPrefix(console.writes[1]), "in both\n");
  // Just "in both" reached the file: the line whose write failed is not written again once the
  // file recovers.
  ASSERT_EQ(file.writes.size(), 1u);
}

TEST_F(LineLoggerTest, FirstFailedFileWriteIsReportedOnceWhereAsked) {
  RecordingSink errors{"errors", journal};
  LineLogger errorLog(errors);
  LineLogger logger(file, &console);
  logger.reportFailuresTo("synthetic.log", errorLog);
  file.fail = true;
  logger.log("a");
  logger.log("b");
  file.fail = false;
  logger.log("c");
  // Both "a" and "b" failed, yet one report was made, and the recovery at "c" adds none.
  ASSERT_EQ(errors.writes.size(), 1u);
  EXPECT_EQ(withoutPrefix(errors.writes[0]),
            "Error writing to synthetic.log: write file: no space left on device\n");
  // The echo has "a", "b" and "c", so reporting a failure does not cost it a line.
  EXPECT_EQ(console.writes.size(), 3u);
}

TEST_F(LineLoggerTest, FailuresGoUnreportedUnlessAsked) {
  LineLogger logger(file);
  file.fail = true;
  logger.log("a");
  // The single entry is the failed attempt itself.
  EXPECT_EQ(journal.size(), 1u);
}

TEST_F(LineLoggerTest, AFailingEchoDoesNotStopLaterLines) {
  LineLogger logger(file, &console);
  console.fail = true;
  logger.log("a");
  console.fail = false;
  logger.log("b");
  ASSERT_EQ(file.writes.size(), 2u);
  ASSERT_EQ(console.writes.size(), 1u);
  EXPECT_EQ(withoutPrefix(console.writes[0]), "b\n");
}

TEST_F(LineLoggerTest, LogWithAppendsAfterThePrefixAndEndsTheLine) {
  LineLogger logger(file, &console);
  logger.logWith([](std::string& line) {
    // The callback receives the line with its prefix already in place, so it has to append and not
    // assign.
    EXPECT_EQ(line.size(), kPrefixLength);
    line += "Response: ";
    line.append(3 * 1024 * 1024, 'x');
  });
  logger.logWith([](std::string& line) { line += "ends itself\n"; });
  ASSERT_EQ(file.writes.size(), 2u);
  EXPECT_EQ(withoutPrefix(file.writes[0]), "Response: " + std::string(3 * 1024 * 1024, 'x') + "\n");
  EXPECT_EQ(withoutPrefix(file.writes[1]), "ends itself\n");
  EXPECT_EQ(console.writes, file.writes);
}

TEST_F(LineLoggerTest, LogGatheredKeepsLargePiecesOfEveryLifetime) {
  // A long id makes the text before a response longer than a piece that is
  // referred to; built as a temporary, it is gone before the line is written.
  LineLogger logger(file, &console);
  const std::string id(200 * 1024, 'A');
  const std::string response(common::LineParts::kLargePiece, 'r');
  // The callback only gathers pieces; they are written after it has returned, so each piece must
  // still be readable then.
  logger.logGathered([&](common::LineParts& line) {
    line.append("Received response for message ID " + id + ": ");
    line.append(response);  // outlives the line: referred to
    // This temporary is destroyed at the end of the statement, so the line cannot merely refer to
    // its characters as it may for `response`.
    line.append(std::string(common::LineParts::kLargePiece, 't'));
  });
  ASSERT_EQ(file.writes.size(), 1u);
  EXPECT_EQ(withoutPrefix(file.writes[0]), "Received response for message ID " + id + ": " + response +
                                                std::string(common::LineParts::kLargePiece, 't') + "\n");
  EXPECT_EQ(console.writes, file.writes);
}

}  // namespace
}  // namespace logging
