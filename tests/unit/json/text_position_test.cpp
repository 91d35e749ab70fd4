#include "json/text_position.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(TextPositionTest, LinesEndAtLineFeedsAndColumnsCountCharacters) {
  struct Case {
    const char* name;
    std::string text;
    std::size_t offset;
    std::size_t line;
    std::size_t column;
  };
  const std::vector<Case> cases = {
      {"the first byte", "abc", 0, 1, 1},
      {"on the first line", "abc", 2, 1, 3},
      {"the line feed itself", "ab\ncd", 2, 1, 3},
      {"after a line feed", "ab\ncd", 3, 2, 1},
      {"several lines", "a\n\nbc\nd", 5, 3, 3},
      // A carriage return is a character of its line; CR LF ends one line.
      {"CR LF", "ab\r\ncd", 4, 2, 1},
      {"a lone CR", "ab\rcd", 4, 1, 5},
      {"a tab is one column", "\t\tx", 2, 1, 3},
      // A character of two, three or four bytes is one column.
      {"UTF-8", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80x", 9, 1, 4},
      // A byte inside a sequence belongs to the character it is part of.
      {"inside a sequence", "a\xE2\x82\xAC", 2, 1, 2},
      // A byte outside any well-formed sequence is one character.
      {"invalid bytes", "\xE9\xFF" "a", 2, 1, 3},
      {"a truncated sequence", "\xE2\x82" "a", 2, 1, 3},
      // The byte-order mark at the start is no column; elsewhere it is one.
      {"byte-order mark", "\xEF\xBB\xBF" "ab", 4, 1, 2},
      {"the byte-order mark's own offset", "\xEF\xBB\xBF" "ab", 0, 1, 1},
      {"byte-order mark on a later line", "a\n\xEF\xBB\xBF" "b", 5, 2, 2},
      {"past the end", "ab\nc", 10, 2, 2},
      {"the empty text", "", 0, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const json::TextPosition position = json::textPosition(c.text, c.offset);
    EXPECT_EQ(position.line, c.line);
    EXPECT_EQ(position.column, c.column);
  }
}

}  // namespace
