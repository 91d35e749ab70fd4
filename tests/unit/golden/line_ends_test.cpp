#include "golden/line_ends.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(ReadCrLfAsLfTest, TurnsOnlyCrLfPairsIntoLineFeeds) {
  struct Case {
    std::string text;
    std::string read;
  };
  const std::vector<Case> cases = {
      {"", ""},
      {"{\n}\n", "{\n}\n"},
      {"{\r\n  \"a\": 1\r\n}\r\n", "{\n  \"a\": 1\n}\n"},
      {"a\r\nb\nc\r\n", "a\nb\nc\n"},
      // A carriage return not before a line feed stays, so the file still differs.
      {"a\rb\n", "a\rb\n"},
      {"a\r\r\n", "a\r\n"},
      {"a\r", "a\r"},
      {"\r\n\r\n", "\n\n"},
  };
  for (const Case& c : cases) {
    std::string text = c.text;
    golden::readCrLfAsLf(text);
    EXPECT_EQ(text, c.read) << testing::PrintToString(c.text);
  }
}

}  // namespace
