/*
 * Checks the exact text quotedText gives for a string, with one parameterized test fed from a
 * table of inputs and expected outputs. Between them the cases fix three treatments: printable
 * UTF-8 is kept, quotes, backslashes and unprintable characters become escapes, and bytes that
 * form no valid UTF-8 are written one by one as \xNN.
 */
#include "config/quoted_text.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace config {
namespace {

struct QuoteCase {
  std::string label;
  std::string text;
  std::string quoted;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// QuoteCase.
void PrintTo(const QuoteCase& c, std::ostream* os) { *os << c.label; }

class QuotedTextTest : public ::testing::TestWithParam<QuoteCase> {};

TEST_P(QuotedTextTest, Quotes) { EXPECT_EQ(quotedText(GetParam().text), GetParam().quoted); }

INSTANTIATE_TEST_SUITE_P(
    AllKinds, QuotedTextTest,
    ::testing::Values(
        QuoteCase{"Empty", "", R"("")"},
        QuoteCase{"PlainAscii", "yes it's ok", R"("yes it's ok")"},
        QuoteCase{"QuoteAndBackslash", R"(a"b\c)", R"("a\"b\\c")"},
        QuoteCase{"CEscapes", "\a\b\f\n\r\t\v", R"("\a\b\f\n\r\t\v")"},
        QuoteCase{"OtherControlsAsHex", std::string("\0\x01\x1b\x1f", 4), R"("\x00\x01\x1b\x1f")"},
        QuoteCase{"Delete", "a\x7f", R"("a\x7f")"},
        QuoteCase{"PrintableBeyondAsciiKept", "ção 日本 \xf0\x9f\x98\x80", "\"ção 日本 \xf0\x9f\x98\x80\""},
        QuoteCase{"ReplacementCharacterKept", "\xef\xbf\xbd", "\"\xef\xbf\xbd\""},
        QuoteCase{"StrayByte", "a\xff" "b", R"("a\xffb")"},
        QuoteCase{"TruncatedSequence", "\xc3", R"("\xc3")"},
        QuoteCase{"TruncatedThenAscii", "\xe2\x82(", R"("\xe2\x82(")"},
        QuoteCase{"Overlong", "\xc0\xaf", R"("\xc0\xaf")"},
        QuoteCase{"OverlongThreeBytes", "\xe0\x80\xaf", R"("\xe0\x80\xaf")"},
        QuoteCase{"Surrogate", "\xed\xa0\x80", R"("\xed\xa0\x80")"},
        QuoteCase{"BeyondLastCodePoint", "\xf4\x90\x80\x80", R"("\xf4\x90\x80\x80")"},
        QuoteCase{"C1Control", "\xc2\x85", R"("\u0085")"},
        QuoteCase{"NoBreakSpace", "\xc2\xa0", R"("\u00a0")"},
        QuoteCase{"ZeroWidthSpace", "\xe2\x80\x8b", R"("\u200b")"},
        QuoteCase{"ByteOrderMark", "\xef\xbb\xbf", R"("\ufeff")"},
        QuoteCase{"PrivateUsePlane", "\xf3\xb0\x80\x80", R"("\U000f0000")"}),
    [](const ::testing::TestParamInfo<QuoteCase>& info) { return info.param.label; });

}  // namespace
}  // namespace config
