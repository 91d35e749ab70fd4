// Telling UTF-16 from UTF-8 by the first bytes of a file.
#include "text/utf16_signs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace std::string_literals;

TEST(Utf16SignsTest, FindsTheMarkOrThePatternOfNulBytes) {
  struct Case {
    const char* name;
    std::string bytes;
    std::optional<text::Utf16Signs> signs;  // bigEndian, byteOrderMark
  };
  const std::vector<Case> cases = {
      {"little-endian mark", "\xFF\xFE[\0]\0"s, text::Utf16Signs{false, true}},
      {"big-endian mark", "\xFE\xFF\0[\0]"s, text::Utf16Signs{true, true}},
      {"a mark alone", "\xFF\xFE", text::Utf16Signs{false, true}},
      {"little-endian ASCII", "[\0\r\0\n\0 \0{\0"s, text::Utf16Signs{false, false}},
      {"big-endian ASCII", "\0[\0\r\0\n\0 \0{"s, text::Utf16Signs{true, false}},
      {"one character", "[\0"s, text::Utf16Signs{false, false}},
      // Characters beyond Latin-1 have no NUL byte; half of the pairs do.
      {"half beyond Latin-1", "[\0\xE5\x65\"\0\x2C\x67"s, text::Utf16Signs{false, false}},
      {"fewer than half", "\xE5\x65\x2C\x67[\0"s, std::nullopt},
      // Only the first 32 bytes count.
      {"NUL bytes later", std::string(32, ' ') + "[\0\0\0"s, std::nullopt},
      {"UTF-8", "[{\"id\": \"caf\xC3\xA9\"}]", std::nullopt},
      {"UTF-8 with its mark", "\xEF\xBB\xBF[]", std::nullopt},
      {"NUL bytes on both sides (UTF-32)", "[\0\0\0]\0\0\0"s, std::nullopt},
      {"empty", "", std::nullopt},
      {"one byte", "[", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<text::Utf16Signs> signs = text::utf16Signs(c.bytes);
    ASSERT_EQ(signs.has_value(), c.signs.has_value());
    if (!signs) continue;
    EXPECT_EQ(signs->bigEndian, c.signs->bigEndian);
    EXPECT_EQ(signs->byteOrderMark, c.signs->byteOrderMark);
  }
}

}  // namespace
