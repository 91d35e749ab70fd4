// A PDF signature's byte ranges read against the file's bytes.
#include "signatures/pdf_byte_ranges.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using signatures::readByteRanges;
using signatures::revisionStart;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Bytes 4 to 9 are the hex string of "AB".
const std::string kFile = "0123<4142>6789";

// One call of readByteRanges() and the two reasons it may give. A null reason means that the
// result must hold none, so a case with two nulls is one that passes both checks.
struct RangeCase {
  const char* name;
  std::string file;
  std::vector<std::int64_t> byteRange;
  std::string contents;
  const char* unusable;     // a part of the reason, or null
  const char* notContents;  // a part of the reason, or null
};

class ByteRangesTest : public ::testing::TestWithParam<RangeCase> {};

TEST_P(ByteRangesTest, ChecksTheRangesAgainstTheFile) {
  const RangeCase& c = GetParam();
  const signatures::ByteRanges ranges = readByteRanges(c.file, c.byteRange, c.contents);
  if (c.unusable == nullptr) {
    EXPECT_EQ(ranges.unusable, std::nullopt);
  } else {
    // ASSERT, because the next line reads the optional's value.
    ASSERT_TRUE(ranges.unusable.has_value());
    EXPECT_THAT(*ranges.unusable, HasSubstr(c.unusable));
    // Ranges that cannot be used must leave no pieces behind that a caller could digest by
    // mistake.
    EXPECT_TRUE(ranges.pieces.empty());
  }
  if (c.notContents == nullptr) {
    EXPECT_EQ(ranges.notContents, std::nullopt);
  } else {
    ASSERT_TRUE(ranges.notContents.has_value());
    EXPECT_THAT(*ranges.notContents, HasSubstr(c.notContents));
  }
}

// kFile has 14 bytes, so {0, 4, 10, 4} signs bytes 0 to 3 and 10 to 13 and leaves the gap 4 to 10,
// which is "<4142>" with its brackets. PastTheEnd ends at 10 + 5 = 15. GapShort starts the gap at
// 5 and so signs the "<". In OddDigitCount the missing last digit counts as 0: "414" reads as 41
// 40, "A@". SecondRangeShort ends at byte 12 and still gives no reason: bytes after the ranges are
// not reported by either field. Blanks between the digits are refused even though the digits
// match.
INSTANTIATE_TEST_SUITE_P(
    Ranges, ByteRangesTest,
    ::testing::Values(
        RangeCase{"ExactlyTheContents", kFile, {0, 4, 10, 4}, "AB", nullptr, nullptr},
        RangeCase{"LowerCaseDigits", "0123<4a4b>6789", {0, 4, 10, 4}, "JK", nullptr, nullptr},
        RangeCase{"OddDigitCount", "0123<414>6789", {0, 4, 9, 4}, "A@", nullptr, nullptr},
        RangeCase{"EmptyContents", "0123<>6789", {0, 4, 6, 4}, "", nullptr, nullptr},
        RangeCase{"SecondRangeShort", kFile, {0, 4, 10, 2}, "AB", nullptr, nullptr},
        RangeCase{"ThreeNumbers", kFile, {0, 4, 10}, "AB", "holds 3 numbers, not two ranges", nullptr},
        RangeCase{"SixNumbers", kFile, {0, 2, 3, 1, 10, 4}, "AB", "holds 6 numbers", nullptr},
        RangeCase{"Negative", kFile, {0, 4, -10, 4}, "AB", "reaches past the end of the file", nullptr},
        RangeCase{"NotFromZero", kFile, {1, 3, 10, 4}, "AB", "do not start at the beginning of the file", nullptr},
        RangeCase{"PastTheEnd", kFile, {0, 4, 10, 5}, "AB", "reach past the end of the file", nullptr},
        RangeCase{"Overlapping", kFile, {0, 6, 5, 4}, "AB", "overlap", nullptr},
        RangeCase{"GapStartsEarly", kFile, {0, 3, 10, 4}, "AB", nullptr, "(3 to 10) are not exactly"},
        RangeCase{"GapEndsLate", kFile, {0, 4, 11, 3}, "AB", nullptr, "are not exactly the signature's /Contents"},
        RangeCase{"GapShort", kFile, {0, 5, 10, 4}, "AB", nullptr, "are not exactly"},
        RangeCase{"NoGap", kFile, {0, 4, 4, 10}, "AB", nullptr, "are not exactly"},
        RangeCase{"OtherBytes", kFile, {0, 4, 10, 4}, "AC", nullptr, "are not exactly"},
        RangeCase{"BlanksInTheHex", "0123<41 42>6789", {0, 4, 11, 4}, "AB", nullptr, "are not exactly"},
        RangeCase{"NotHex", "0123<4x42>6789", {0, 4, 10, 4}, "AB", nullptr, "are not exactly"}),
    [](const ::testing::TestParamInfo<RangeCase>& info) { return info.param.name; });

// Equal data pointers show that the pieces are views into the file and not copies, so the file
// must outlive them. The gap starts where the first range ends, at 4, and the signed part ends at
// 10 + 4 = 14.
TEST(ByteRangesTest, GivesTheSignedPiecesInPlace) {
  const signatures::ByteRanges ranges = readByteRanges(kFile, {0, 4, 10, 4}, "AB");
  // ASSERT, because the lines below index both pieces.
  ASSERT_THAT(ranges.pieces, ElementsAre("0123", "6789"));
  EXPECT_EQ(ranges.pieces[0].data(), kFile.data());
  EXPECT_EQ(ranges.pieces[1].data(), kFile.data() + 10);
  EXPECT_EQ(ranges.gapStart, 4u);
  EXPECT_EQ(ranges.signedEnd, 14u);
}

// `at` is the offset to look back from, and `start` the offset expected for the revision that
// holds it.
struct RevisionCase {
  const char* name;
  std::string file;
  std::size_t at;
  std::size_t start;
};

class RevisionStartTest : public ::testing::TestWithParam<RevisionCase> {};

TEST_P(RevisionStartTest, IsJustAfterTheLastEndOfFileBefore) {
  EXPECT_EQ(revisionStart(GetParam().file, GetParam().at), GetParam().start);
}

// In AfterLineFeed the marker takes bytes 5 to 9 and the line feed byte 10, so the revision starts
// at 11; CR LF counts as one line break and gives 12. Without a line break the start is right
// after the marker, at 10. A marker need not begin a line: the one after "x" is the last before
// offset 22 and gives 19. With no complete marker before the offset the start is 0.
INSTANTIATE_TEST_SUITE_P(
    Files, RevisionStartTest,
    ::testing::Values(RevisionCase{"FirstRevision", "%PDF-1.7\n1 0 obj", 16, 0},
                      RevisionCase{"AfterLineFeed", "%PDF\n%%EOF\n6 0 obj", 18, 11},
                      RevisionCase{"AfterCrLf", "%PDF\n%%EOF\r\n6 0 obj", 19, 12},
                      RevisionCase{"AfterCr", "%PDF\n%%EOF\r6 0 obj", 18, 11},
                      RevisionCase{"NoLineBreak", "%PDF\n%%EOF6 0 obj", 17, 10},
                      RevisionCase{"TheLastOfSeveral", "%%EOF\n%%EOF\nx%%EOF\nsig", 22, 19},
                      RevisionCase{"NotOneAfterTheOffset", "%PDF\n%%EOF\nsig %%EOF\n", 12, 11},
                      RevisionCase{"EndingRightAtTheOffset", "%PDF\n%%EOF", 10, 10},
                      RevisionCase{"CutShort", "%PDF\n%%EO", 9, 0},
                      RevisionCase{"Empty", "", 0, 0}),
    [](const ::testing::TestParamInfo<RevisionCase>& info) { return info.param.name; });

}  // namespace
