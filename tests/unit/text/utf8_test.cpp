// Characters in UTF-8 text: where they start, what they are, how many.
#include "text/utf8.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(CodePointOf, DecodesEverySequenceLength) {
  struct Row {
    std::string bytes;
    char32_t codePoint;
  };
  const std::vector<Row> table = {
      {"A", U'A'}, {"\xC3\xA9", U'\u00E9'}, {"\xE2\x80\xAE", U'\u202E'}, {"\xF0\x9F\x98\x80", U'\U0001F600'},
      {"\xF4\x8F\xBF\xBF", U'\U0010FFFF'},
  };
  for (const Row& row : table) {
    const auto* p = reinterpret_cast<const unsigned char*>(row.bytes.data());
    const std::size_t length = text::wellFormedLength(p, row.bytes.size());
    ASSERT_EQ(length, row.bytes.size());
    EXPECT_EQ(text::codePointOf(p, length), row.codePoint);
  }
}

TEST(CharacterOffsets, CountLeadBytesOnly) {
  const std::string accented = "a\xC3\xA9z\xF0\x9F\x98\x80!";  // a é z 😀 !
  EXPECT_EQ(text::offsetOfCharacter(accented, 0), 0u);
  EXPECT_EQ(text::offsetOfCharacter(accented, 2), 3u) << "past the two bytes of é";
  EXPECT_EQ(text::offsetOfCharacter(accented, 4), 8u);
  EXPECT_EQ(text::offsetOfCharacter(accented, 5), accented.size()) << "no sixth character";
  EXPECT_FALSE(text::hasMoreCharactersThan(accented, 5)) << "9 bytes, 5 characters";
  EXPECT_TRUE(text::hasMoreCharactersThan(accented, 4));
  EXPECT_FALSE(text::hasMoreCharactersThan("", 0));
}

}  // namespace
