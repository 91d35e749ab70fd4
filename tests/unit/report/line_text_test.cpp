// Text from outside shown on one line: escaped, and cut at a limit.
#include "report/line_text.h"

#include <gtest/gtest.h>

#include <string>

namespace report {
namespace {

// The name becomes part of the test's name, so it must be unique within its list and made of
// letters, digits or underscores.
struct EscapeCase {
  const char* name;
  std::string text;
  std::string shown;
};

class EscapeTest : public testing::TestWithParam<EscapeCase> {};

// The text already in the string shows that escaping appends and leaves earlier content alone.
TEST_P(EscapeTest, ControlAndBidirectionalCharactersAreEscaped) {
  std::string out = "kept ";
  appendEscaped(out, GetParam().text);
  EXPECT_EQ(out, "kept " + GetParam().shown);
}

// The bidirectional controls escaped are U+200E to U+200F, U+202A to U+202E and U+2066 to U+2069;
// the neighbours row holds characters just outside these ranges, which must pass. C1 controls are
// recognised as whole two-byte sequences, so a lone C2 is an invalid byte and is replaced. Texts
// with a NUL are built with an explicit length, here 8, since a plain literal would end at the
// NUL.
INSTANTIATE_TEST_SUITE_P(
    Characters, EscapeTest,
    testing::Values(
        EscapeCase{"Plain", "PIN incorreto: ação", "PIN incorreto: ação"},
        EscapeCase{"ForgedVerdictLine", "x\nID: FAKE, Status: Success, Command: sign",
                   "x\\nID: FAKE, Status: Success, Command: sign"},
        EscapeCase{"BreaksAndTab", "a\r\nb\tc", "a\\r\\nb\\tc"},
        EscapeCase{"C0", std::string("\0\x01\x1b[31m\x1f", 8), "\\u0000\\u0001\\u001b[31m\\u001f"},
        EscapeCase{"Delete", "\x7f", "\\u007f"},
        EscapeCase{"C1", "\xc2\x80\xc2\x9b" "31m\xc2\x9f", "\\u0080\\u009b31m\\u009f"},
        EscapeCase{"JustAfterC1", "\xc2\xa0\xc2\xa9", "\xc2\xa0\xc2\xa9"},
        EscapeCase{"Bidirectional",
                   "\u200e\u200f\u202a\u202b\u202c\u202d\u202e\u2066\u2067\u2068\u2069",
                   "\\u200e\\u200f\\u202a\\u202b\\u202c\\u202d\\u202e\\u2066\\u2067\\u2068\\u2069"},
        EscapeCase{"NeighboursOfBidirectional", "\u200d\u2010\u2029\u202f\u2065\u206a",
                   "\u200d\u2010\u2029\u202f\u2065\u206a"},
        EscapeCase{"OtherScripts", "\u05d0\U0001F600", "\u05d0\U0001F600"},
        EscapeCase{"InvalidBytesReplaced", "a\xff\xc2" "b\x80", "a\xEF\xBF\xBD\xEF\xBF\xBD" "b\xEF\xBF\xBD"},
        EscapeCase{"EncodedC1NotMistakenWhenTruncated", "\xc2", "\xEF\xBF\xBD"},
        EscapeCase{"Empty", "", ""}),
    [](const testing::TestParamInfo<EscapeCase>& info) { return info.param.name; });

struct OneLineCase {
  const char* name;
  std::string reason;
  std::size_t limit;
  std::string shown;
};

class OneLineTest : public testing::TestWithParam<OneLineCase> {};

// The limit counts characters, not bytes, and includes the three dots.
TEST_P(OneLineTest, EscapesControlsAndCutsAtTheLimit) {
  EXPECT_EQ(oneLine(GetParam().reason, GetParam().limit), GetParam().shown);
}

// Eleven letters with a limit of 10 keep seven and the dots. An é and nine letters take eleven
// bytes but ten characters, so they fit. An escape is never split: after six letters one position
// is left before the dots, a backslash and n need two, so the result is only nine characters long.
INSTANTIATE_TEST_SUITE_P(
    Reasons, OneLineTest,
    testing::Values(OneLineCase{"Plain", "Timeout after 600 s", 200, "Timeout after 600 s"},
                    OneLineCase{"Breaks", "a\nb\r\nc\td", 200, "a\\nb\\r\\nc\\td"},
                    OneLineCase{"OtherControls", std::string("x\x1b[0m\x7f\0y", 8), 200, "x\\u001b[0m\\u007f\\u0000y"},
                    OneLineCase{"C1AndBidirectional", "a\xc2\x9b\u202e", 200, "a\\u009b\\u202e"},
                    OneLineCase{"ExactlyTheLimit", std::string(10, 'a'), 10, std::string(10, 'a')},
                    OneLineCase{"OneOver", std::string(11, 'a'), 10, "aaaaaaa..."},
                    OneLineCase{"Characters", "é" + std::string(9, 'a'), 10, "é" + std::string(9, 'a')},
                    OneLineCase{"NeverInsideACharacter", std::string(6, 'a') + "ééé" + "bb", 10, "aaaaaaé..."},
                    OneLineCase{"EscapeCountsWhole", std::string(6, 'a') + "\n" + "bbbb", 10, "aaaaaa..."},
                    OneLineCase{"Empty", "", 200, ""}),
    [](const testing::TestParamInfo<OneLineCase>& info) { return info.param.name; });

}  // namespace
}  // namespace report
