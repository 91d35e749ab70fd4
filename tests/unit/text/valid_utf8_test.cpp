/*
 * Runs appendValidUtf8 on a table of byte strings, one generated test per row, and compares the
 * result with the expected text. The output already holds "kept:", so overwriting instead of
 * appending would fail even the empty row.
 */
#include "text/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct TextCase {
  const char* name;
  std::string bytes;
  std::string shown;
};

class ValidUtf8Test : public testing::TestWithParam<TextCase> {};

TEST_P(ValidUtf8Test, ReplacesEveryByteOutsideAWellFormedSequence) {
  std::string out = "kept:";
  text::appendValidUtf8(out, GetParam().bytes);
  EXPECT_EQ(out, "kept:" + GetParam().shown);
}

// U+FFFD in UTF-8. The rows expect one for each rejected byte, not one per bad sequence: the three
// bytes of the encoded surrogate become three of these.
const std::string kFffd = "\xEF\xBF\xBD";

INSTANTIATE_TEST_SUITE_P(
    Texts, ValidUtf8Test,
    testing::Values(TextCase{"Empty", "", ""},
                    TextCase{"Ascii", "plain text, long enough for whole words {\"a\":1}", "plain text, long enough for whole words {\"a\":1}"},
                    TextCase{"MultiByte", "caf\xC3\xA9 \xF0\x9F\x98\x80", "caf\xC3\xA9 \xF0\x9F\x98\x80"},
                    TextCase{"StrayContinuation", "a\x80" "b", "a" + kFffd + "b"},
                    TextCase{"TruncatedAtTheEnd", "ab\xE2\x82", "ab" + kFffd + kFffd},
                    TextCase{"EncodedSurrogate", "\xED\xA0\x80", kFffd + kFffd + kFffd},
                    TextCase{"Overlong", "\xC0\xAF", kFffd + kFffd},
                    TextCase{"NulAndControlsKept", std::string("a\0b\x1b", 4), std::string("a\0b\x1b", 4)}),
    [](const testing::TestParamInfo<TextCase>& info) { return info.param.name; });

}  // namespace
