// Cutting a text for display: never half a character, and a mark that says
// how long the whole text was.
#include "text/cut_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "text/utf8.h"

namespace {

struct PrefixCase {
  const char* name;
  std::string text;
  std::size_t limit;
  std::size_t length;
};

TEST(PrefixLength, NeverEndsInsideACharacter) {
  const std::vector<PrefixCase> table = {
      {"shorter than the limit", "abc", 5, 3},
      {"ASCII", "abcdef", 4, 4},
      {"before a two-byte character", "ab\xC3\xA9z", 3, 2},
      {"after it", "ab\xC3\xA9z", 4, 4},
      {"inside a four-byte character", "a\xF0\x9F\x98\x80z", 3, 1},
      {"a limit of zero", "abc", 0, 0},
  };
  for (const PrefixCase& row : table) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(text::prefixLength(row.text, row.limit), row.length);
  }
}

TEST(CutText, AppendsTheWholeTextOrItsStartAndTheMark) {
  std::string out = "> ";
  EXPECT_FALSE(text::appendCutText(out, "abc", 3));
  EXPECT_EQ(out, "> abc");
  out = "> ";
  EXPECT_TRUE(text::appendCutText(out, "ab\xC3\xA9z", 3));
  EXPECT_EQ(out, "> ab\xE2\x80\xA6 (cut: 5 bytes)") << "never half a character";
}

}  // namespace
