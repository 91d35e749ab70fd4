/*
 * Checks the rows of the side-by-side diff: which lines face each other, which equal lines are
 * folded into gaps, where long lines are cut and which bytes of a changed pair are marked. Most
 * tests turn rows into short strings, with `shown` for the layout and `marked` for the changed
 * part, and compare those. The spans of a row are byte offsets into the text as shown, after
 * cutting, so the two have to be read together. The last test passes decoded base64 differences in
 * as well and looks for the row they add.
 */
#include "golden/side_by_side.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "numbered_lines.h"
#include "support/base64_text.h"

namespace golden {
namespace {

using golden_test::numbers;

/// Rows as short lines: "= 1 1 text", "~ 2 2 old | new" (0 for no line),
/// "... 5" for a gap.
std::vector<std::string> shown(const std::vector<DiffRow>& rows) {
  // Makes one string per row so that a failing comparison prints the whole layout. The note of a
  // decoded row is left out; the last test checks that separately.
  std::vector<std::string> lines;
  for (const DiffRow& row : rows) {
    switch (row.kind) {
      case DiffRow::Kind::kGap:
        lines.push_back("... " + std::to_string(row.skipped));
        break;
      case DiffRow::Kind::kSame:
        // A row of this kind should carry the same text on both sides. If it does not, "<differs>"
        // enters the string and the comparison fails visibly.
        lines.push_back("= " + std::to_string(row.expectedLine) + " " + std::to_string(row.actualLine) + " " +
                        row.expected + (row.expected == row.actual ? "" : " <differs> " + row.actual));
        break;
      case DiffRow::Kind::kChanged:
        // A line that faces nothing has number 0 and an empty text on the missing side, as in "~ 2
        // 0 b | ".
        lines.push_back("~ " + std::to_string(row.expectedLine) + " " + std::to_string(row.actualLine) + " " +
                        row.expected + " | " + row.actual);
        break;
      case DiffRow::Kind::kDecoded:
        lines.push_back("# " + std::to_string(row.expectedLine) + " " + std::to_string(row.actualLine));
        break;
    }
  }
  return lines;
}

struct SideBySideCase {
  const char* name;
  std::string expected;
  std::string actual;
  std::vector<std::string> rows;
};

TEST(SideBySideDiff, FacesRemovedLinesWithAddedOnesAndFoldsWhatIsTheSame) {
  const std::vector<SideBySideCase> table = {
      {"equal texts", numbers(1, 3), numbers(1, 3), {}},
      {"one line replaced, context around it and gaps beyond",
       numbers(1, 12),
       numbers(1, 5) + "five\n" + numbers(7, 12),
       {"... 2", "= 3 3 3", "= 4 4 4", "= 5 5 5", "~ 6 6 6 | five", "= 7 7 7", "= 8 8 8", "= 9 9 9", "... 3"}},
      {"more lines added than removed face nothing",
       "a\nb\n",
       "a\nx\ny\n",
       {"= 1 1 a", "~ 2 2 b | x", "~ 0 3  | y"}},
      {"lines removed at the end",
       "a\nb\nc\n",
       "a\n",
       {"= 1 1 a", "~ 2 0 b | ", "~ 3 0 c | "}},
      {"two changes close together share their context",
       numbers(1, 8),
       "1\nTWO\n" + numbers(3, 6) + "SEVEN\n8\n",
       {"= 1 1 1", "~ 2 2 2 | TWO", "= 3 3 3", "= 4 4 4", "= 5 5 5", "= 6 6 6", "~ 7 7 7 | SEVEN", "= 8 8 8"}},
      {"two changes far apart: a gap between them",
       numbers(1, 20),
       "1\nTWO\n" + numbers(3, 18) + "NINETEEN\n20\n",
       {"= 1 1 1", "~ 2 2 2 | TWO", "= 3 3 3", "= 4 4 4", "= 5 5 5", "... 10", "= 16 16 16", "= 17 17 17",
        "= 18 18 18", "~ 19 19 19 | NINETEEN", "= 20 20 20"}},
      {"a last line without a line feed", "a\nb", "a\nb\n", {"= 1 1 a", "~ 2 2 b | b"}},
  };
  for (const SideBySideCase& row : table) {
    SCOPED_TRACE(row.name);
    // Starts as true so that the check below proves the call itself sets it to false.
    bool cut = true;
    EXPECT_EQ(shown(sideBySideDiff(row.expected, row.actual, 3, 100, 10000, cut)), row.rows);
    EXPECT_FALSE(cut);
  }
}

TEST(SideBySideDiff, CutsLongLinesAndStopsAtItsSize) {
  // Without its line feed the line has 16 + 5000 + 2 + 1 = 5019 bytes, the number the cut text
  // reports. The limit of 20 bytes leaves room for the first 16 and four of the A's.
  const std::string longLine = "  \"signature\": \"" + std::string(5000, 'A') + "\xC3\xA9\"\n";
  bool cut = true;
  std::vector<DiffRow> rows = sideBySideDiff("{\n" + longLine + "}\n", "{\n}\n", 3, 20, 10000, cut);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[1].expected, "  \"signature\": \"AAAA\xE2\x80\xA6 (cut: 5019 bytes)");
  // Shortening a line does not set `cut`; only leaving out rows does, as the next call shows.
  EXPECT_FALSE(cut);

  // A thousand changed lines, with room for about fifteen (5 to 8 bytes a row).
  rows = sideBySideDiff(numbers(1, 1000), numbers(2001, 3000), 3, 100, 80, cut);
  EXPECT_TRUE(cut);
  EXPECT_GE(rows.size(), 10u);
  EXPECT_LE(rows.size(), 17u);
}

/// A shown line with its changed part in brackets.
std::string marked(const std::string& shown, ByteSpan change) {
  // Needs begin <= end <= the size of the text. An empty span shows where something is missing:
  // "abcd" with the span 2 to 2 gives "ab[]cd".
  return shown.substr(0, change.begin) + "[" + shown.substr(change.begin, change.end - change.begin) + "]" +
         shown.substr(change.end);
}

/// The first changed row of `expected` against `actual`, as "old | new" with
/// each changed part in brackets.
std::string markedPair(const std::string& expected, const std::string& actual) {
  bool cut = false;
  // No context and a limit of a megabyte, so the pair is neither surrounded by equal rows nor
  // dropped for size. Gap rows may still come first and are passed over.
  for (const DiffRow& row : sideBySideDiff(expected, actual, 0, 100, 1 << 20, cut)) {
    if (row.kind == DiffRow::Kind::kChanged) {
      return marked(row.expected, row.expectedChange) + " | " + marked(row.actual, row.actualChange);
    }
  }
  return "(no changed row)";
}

TEST(SideBySideDiff, MarksThePartOfAChangedPairThatDiffers) {
  struct Case {
    const char* name;
    std::string expected;
    std::string actual;
    std::string marked;
  };
  // The common start is taken before the common end: for "aaa" and "aaaa" all three letters belong
  // to the start, so the mark stands at the end. Where é is followed by a "b" the literal is split
  // in two, because a hex escape would otherwise take the "b" as another digit.
  const std::vector<Case> table = {
      {"a letter of a name", "\"signerName\": \"JO\xC3\x83O SILVA\"\n", "\"signerName\": \"JOAO SILVA\"\n",
       "\"signerName\": \"JO[\xC3\x83]O SILVA\" | \"signerName\": \"JO[A]O SILVA\""},
      // é and è share their first byte: the mark takes whole characters.
      {"characters that share a lead byte", "caf\xC3\xA9\n", "caf\xC3\xA8\n",
       "caf[\xC3\xA9] | caf[\xC3\xA8]"},
      {"characters that share a last byte", "a\xC3\xA9" "b\n", "a\xC4\xA9" "b\n",
       "a[\xC3\xA9]b | a[\xC4\xA9]b"},
      {"an insertion", "abcd\n", "abXYcd\n", "ab[]cd | ab[XY]cd"},
      {"a repeated letter inserted", "aaa\n", "aaaa\n", "aaa[] | aaa[a]"},
      {"a different end", "value: 1\n", "value: 2,\n", "value: [1] | value: [2,]"},
      {"nothing in common", "x\n", "y\n", "[x] | [y]"},
      {"a line feed added at the end", "a\nb", "a\nb\n", "b[] | b[]"},
  };
  for (const Case& c : table) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(markedPair(c.expected, c.actual), c.marked);
  }
}

TEST(SideBySideDiff, CutsALongChangedPairAroundItsFirstDifference) {
  // A change at column 60,017 of a 100,000-character value.
  const std::string head = "  \"signature\": \"" + std::string(60000, 'A');
  const std::string tail = std::string(40000, 'B') + "\"\n";
  bool cut = false;
  std::vector<DiffRow> rows = sideBySideDiff(head + "x" + tail, head + "y" + tail, 0, 2048, 1 << 20, cut);
  ASSERT_EQ(rows.size(), 1u);
  const std::string ellipsis = "\xE2\x80\xA6";
  // 512 bytes before the difference, 2048 in all, an ellipsis on each side.
  EXPECT_EQ(rows[0].expected, ellipsis + std::string(512, 'A') + "x" + std::string(1535, 'B') + ellipsis);
  EXPECT_EQ(rows[0].actual, ellipsis + std::string(512, 'A') + "y" + std::string(1535, 'B') + ellipsis);
  // The offsets count from the start of the shown text, where the ellipsis takes three bytes: the
  // change runs from 515 to 516, not from its place in the full line.
  EXPECT_EQ(rows[0].expectedChange.begin, ellipsis.size() + 512);
  EXPECT_EQ(rows[0].expectedChange.end, ellipsis.size() + 513);
  EXPECT_EQ(rows[0].actualChange.begin, ellipsis.size() + 512);
  EXPECT_EQ(rows[0].actualChange.end, ellipsis.size() + 513);

  // The start would fall inside an "é" and the end inside a "€": what is
  // shown begins after the one and ends before the other.
  const std::string before = std::string(9, 'a') + "\xC3\xA9\xC3\xA9\xC3\xA9";  // "ééé" at bytes 9 to 14
  std::string euros;
  for (int i = 0; i < 5; ++i) euros += "\xE2\x82\xAC";
  // The texts differ at byte 15. A quarter of the 14 bytes, rounded down to 3, goes before it, so
  // the start would be byte 12, the second byte of the second "é", and moves on to 13. The end
  // falls in the fourth "€", at bytes 25 to 27, and moves back to 25, which leaves three of them.
  rows = sideBySideDiff(before + "1" + euros + "\n", before + "2" + euros + "\n", 0, 14, 1 << 20, cut);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(marked(rows[0].expected, rows[0].expectedChange),
            ellipsis + "\xC3\xA9[1]\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC" + ellipsis);
  EXPECT_EQ(marked(rows[0].actual, rows[0].actualChange),
            ellipsis + "\xC3\xA9[2]\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC" + ellipsis);

  // A change that goes on past what is shown is marked up to the cut.
  rows = sideBySideDiff(std::string(20, 'a') + std::string(100, 'x') + "\n",
                        std::string(20, 'a') + std::string(100, 'y') + "\n", 0, 40, 1 << 20, cut);
  ASSERT_EQ(rows.size(), 1u);
  // The difference is at byte 20, so the 40 bytes run from 10 to 50: ten equal letters, then
  // thirty changed ones. The span stops before the closing ellipsis.
  EXPECT_EQ(marked(rows[0].actual, rows[0].actualChange),
            ellipsis + std::string(10, 'a') + "[" + std::string(30, 'y') + "]" + ellipsis);
}

TEST(SideBySideDiff, PutsWhatLongBase64ValuesDecodeToAfterTheirPair) {
  const std::string head = "%PDF-1.7\n" + std::string(400, '%') + "\n/Author (";
  const std::string expected = "{\n  \"a\": 1,\n  \"signature\": \"" + testsupport::encodeBase64(head + "OLD)") +
                               "\"\n}\n";
  const std::string actual = "{\n  \"a\": 2,\n  \"signature\": \"" + testsupport::encodeBase64(head + "NEW)") +
                             "\"\n}\n";
  const std::vector<DecodedDifference> decoded = decodedDifferences(expected, actual);
  // Only the signature gives a decoded difference; the change from 1 to 2 gives none.
  ASSERT_EQ(decoded.size(), 1u);
  bool cut = true;
  const std::vector<DiffRow> rows = sideBySideDiff(expected, actual, 3, 2048, 1 << 20, cut, decoded);
  // The opening brace, the pair for "a", the pair for the signature, the decoded row and the
  // closing brace.
  ASSERT_EQ(rows.size(), 5u);
  EXPECT_EQ(rows[3].kind, DiffRow::Kind::kDecoded);
  EXPECT_EQ(rows[3].expectedLine, 3u);
  EXPECT_EQ(rows[3].actualLine, 3u);
  // The note holds the same lines as the text form of the difference, each closed by a line feed.
  std::string lines;
  for (const std::string& line : decodedDifferenceLines(decoded[0])) lines += line + "\n";
  EXPECT_EQ(rows[3].note, lines);
  EXPECT_EQ(rows[4].kind, DiffRow::Kind::kSame);
  EXPECT_FALSE(cut);
}

}  // namespace
}  // namespace golden
