/*
 * Checks three functions: `unifiedDiff` against recorded diff output, `firstDifferenceLine`
 * against counted lines, and `readableDiff`, which shortens long lines around their first
 * difference and can add what base64 values decode to. The diff table feeds a parameterized test,
 * and `diffCase` fetches single rows of it for the tests of the line limit. Expected texts for cut
 * lines are built from the same inputs with `substr`, so their offsets have to agree with the
 * columns printed. Limits count the lines below the two header lines, including hunk headers,
 * markers and decoded lines.
 */
#include "golden/unified_diff.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "numbered_lines.h"
#include "support/base64_text.h"

namespace golden {
namespace {

using golden_test::numbers;

struct DiffCase {
  const char* name;
  std::size_t context;
  std::string expected;
  std::string actual;
  std::string diff;  // what `diff -U<context>` prints for the two, with the same labels
};

// The diffs are those GNU diff 3.8 prints for the same two texts.
std::vector<DiffCase> diffCases() {
  return {
      {"ChangeInTheMiddle", 3, numbers(1, 12),
       numbers(1, 5) + "five\n" + numbers(7, 12),
       "--- golden_files/T1.golden\n"
       "+++ response\n"
       "@@ -3,7 +3,7 @@\n"
       " 3\n"
       " 4\n"
       " 5\n"
       "-6\n"
       "+five\n"
       " 7\n"
       " 8\n"
       " 9\n"},
      {"ContextsThatMeetMakeOneHunk", 3, numbers(1, 14),
       numbers(1, 3) + "four\n" + numbers(5, 10) + "eleven\n" + numbers(12, 14),
       "--- golden_files/T1.golden\n"
       "+++ response\n"
       "@@ -1,14 +1,14 @@\n"
       " 1\n"
       " 2\n"
       " 3\n"
       "-4\n"
       "+four\n"
       " 5\n"
       " 6\n"
       " 7\n"
       " 8\n"
       " 9\n"
       " 10\n"
       "-11\n"
       "+eleven\n"
       " 12\n"
       " 13\n"
       " 14\n"},
      {"ContextsApartMakeTwoHunks", 3, numbers(1, 16),
       numbers(1, 3) + "four\n" + numbers(5, 11) + "twelve\n" + numbers(13, 16),
       "--- golden_files/T1.golden\n"
       "+++ response\n"
       "@@ -1,7 +1,7 @@\n"
       " 1\n"
       " 2\n"
       " 3\n"
       "-4\n"
       "+four\n"
       " 5\n"
       " 6\n"
       " 7\n"
       "@@ -9,7 +9,7 @@\n"
       " 9\n"
       " 10\n"
       " 11\n"
       "-12\n"
       "+twelve\n"
       " 13\n"
       " 14\n"
       " 15\n"},
      {"ChangeAtTheStart", 3, numbers(1, 6),
       "one\n" + numbers(2, 6),
       "--- golden_files/T1.golden\n"
       "+++ response\n"
       "@@ -1,4 +1,4 @@\n"
       "-1\n"
       "+one\n"
       " 2\n"
       " 3\n"
       " 4\n"},
      {"ChangeAtTheEnd", 3, numbers(1, 6),
       numbers(1, 5) + "six\n",
       "--- golden_files/T1.golden\n"
       "+++ response\n"
       "@@ -3,4 +3,4 @@\n"
       " 3\n"
       " 4\n"
       " 5\n"
       "-6\n"
       "+six\n"},
      {"InsertionAndDeletion", 3, numbers(1, 10),
       numbers(1, 2) + numbers(4, 7) + "7a\n7b\n" + numbers(8, 10),
       "--- golden_files/T1.golden\n"
       "+++ response\n"
       "@@ -1,10 +1,11 @@\n"
       " 1\n"
       " 2\n"
       "-3\n"
       " 4\n"
       " 5\n"
       " 6\n"
       " 7\n"
       "+7a\n"
       "+7b\n"
       " 8\n"
       " 9\n"
       " 10\n"},
      {"AddedToEmpty", 3, "",
       "a\nb\n",
       "--- golden_files/T1.golden\n"
       "+++ response\n"
       "@@ -0,0 +1,2 @@\n"
       "+a\n"
       "+b\n"},
      {"AllRemoved", 3, "a\nb\nc\n",
       "",
       "--- golden_files/T1.golden\n"
       "+++ response\n"
       "@@ -1,3 +0,0 @@\n"
       "-a\n"
       "-b\n"
       "-c\n"},
      {"OneLineEach", 3, "a\n",
       "b\n",
       "--- golden_files/T1.golden\n"
       "+++ response\n"
       "@@ -1 +1 @@\n"
       "-a\n"
       "+b\n"},
      {"ExpectedLacksFinalNewline", 3, "a\nb\nc",
       "a\nb\nc\n",
       "--- golden_files/T1.golden\n"
       "+++ response\n"
       "@@ -1,3 +1,3 @@\n"
       " a\n"
       " b\n"
       "-c\n"
       "\\ No newline at end of file\n"
       "+c\n"},
      {"ActualLacksFinalNewline", 3, "a\nb\nc\n",
       "a\nb\nc",
       "--- golden_files/T1.golden\n"
       "+++ response\n"
       "@@ -1,3 +1,3 @@\n"
       " a\n"
       " b\n"
       "-c\n"
       "+c\n"
       "\\ No newline at end of file\n"},
      {"BothLackFinalNewlineLastLineChanged", 3, "a\nb\nc",
       "a\nb\nd",
       "--- golden_files/T1.golden\n"
       "+++ response\n"
       "@@ -1,3 +1,3 @@\n"
       " a\n"
       " b\n"
       "-c\n"
       "\\ No newline at end of file\n"
       "+d\n"
       "\\ No newline at end of file\n"},
      {"UnterminatedLastLineAsContext", 3, "a\nb\nc",
       "x\nb\nc",
       "--- golden_files/T1.golden\n"
       "+++ response\n"
       "@@ -1,3 +1,3 @@\n"
       "-a\n"
       "+x\n"
       " b\n"
       " c\n"
       "\\ No newline at end of file\n"},
      {"LinesAddedAfterUnterminatedLine", 3, "a\nb",
       "a\nb\nc\n",
       "--- golden_files/T1.golden\n"
       "+++ response\n"
       "@@ -1,2 +1,3 @@\n"
       " a\n"
       "-b\n"
       "\\ No newline at end of file\n"
       "+b\n"
       "+c\n"},
      {"CrlfEverywhere", 3, "{\n  \"a\": 1\n}\n",
       "{\r\n  \"a\": 1\r\n}\r\n",
       "--- golden_files/T1.golden\n"
       "+++ response\n"
       "@@ -1,3 +1,3 @@\n"
       "-{\n"
       "-  \"a\": 1\n"
       "-}\n"
       "+{\r\n"
       "+  \"a\": 1\r\n"
       "+}\r\n"},
      {"CrlfOnOneLine", 3, "{\n  \"a\": 1,\n  \"b\": 2\n}\n",
       "{\n  \"a\": 1,\r\n  \"b\": 2\n}\n",
       "--- golden_files/T1.golden\n"
       "+++ response\n"
       "@@ -1,4 +1,4 @@\n"
       " {\n"
       "-  \"a\": 1,\n"
       "+  \"a\": 1,\r\n"
       "   \"b\": 2\n"
       " }\n"},
      {"RepeatedLineInserted", 3, "a\nb\nb\nc\n",
       "a\nb\nb\nb\nc\n",
       "--- golden_files/T1.golden\n"
       "+++ response\n"
       "@@ -1,4 +1,5 @@\n"
       " a\n"
       " b\n"
       " b\n"
       "+b\n"
       " c\n"},
      {"RepeatedBlockRemoved", 3, "{\n  x\n},\n{\n  x\n},\n{\n  y\n}\n",
       "{\n  x\n},\n{\n  y\n}\n",
       "--- golden_files/T1.golden\n"
       "+++ response\n"
       "@@ -2,8 +2,5 @@\n"
       "   x\n"
       " },\n"
       " {\n"
       "-  x\n"
       "-},\n"
       "-{\n"
       "   y\n"
       " }\n"},
      {"RepeatedLineRemovedBeforeLongTail", 3, "a\nc\nb\nb\nb\nb\nb\n",
       "x\nc\nb\nb\nb\nb\n",
       "--- golden_files/T1.golden\n"
       "+++ response\n"
       "@@ -1,7 +1,6 @@\n"
       "-a\n"
       "+x\n"
       " c\n"
       " b\n"
       " b\n"
       " b\n"
       "-b\n"
       " b\n"},
      {"NoContext", 0, numbers(1, 8),
       numbers(1, 2) + numbers(4, 6) + "6a\n" + numbers(7, 8),
       "--- golden_files/T1.golden\n"
       "+++ response\n"
       "@@ -3 +2,0 @@\n"
       "-3\n"
       "@@ -6,0 +6 @@\n"
       "+6a\n"},
      {"OneLineOfContext", 1, numbers(1, 9),
       "0\n" + numbers(1, 4) + "five\n" + numbers(6, 8),
       "--- golden_files/T1.golden\n"
       "+++ response\n"
       "@@ -1 +1,2 @@\n"
       "+0\n"
       " 1\n"
       "@@ -4,3 +5,3 @@\n"
       " 4\n"
       "-5\n"
       "+five\n"
       " 6\n"
       "@@ -8,2 +9 @@\n"
       " 8\n"
       "-9\n"},
  };
}

class UnifiedDiffTest : public ::testing::TestWithParam<DiffCase> {};

// The comparison is of the whole output, so the choice among equally short diffs has to agree too,
// not just their length.
TEST_P(UnifiedDiffTest, PrintsWhatDiffPrints) {
  const DiffCase& c = GetParam();
  // The limit of 1000 lines is far above the longest case, so no output is cut here.
  EXPECT_EQ(unifiedDiff(c.expected, c.actual, "golden_files/T1.golden", "response", c.context, 1000), c.diff);
}

// The row names become parts of the test names, which gtest allows only letters, digits and
// underscores in. That is why they have no spaces, unlike the names in the tables that use
// SCOPED_TRACE.
INSTANTIATE_TEST_SUITE_P(GoldenDiff, UnifiedDiffTest, ::testing::ValuesIn(diffCases()),
                         [](const ::testing::TestParamInfo<DiffCase>& info) { return std::string(info.param.name); });

/// The lines of `text` without their line feeds.
std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  // The condition finds the next line feed and the step moves past it. Text after the last line
  // feed would be dropped, which is no loss for diffs, since they end with one.
  for (std::size_t feed; (feed = text.find('\n', start)) != std::string::npos; start = feed + 1)
    lines.push_back(text.substr(start, feed - start));
  return lines;
}

/// The case named `name` from the table.
DiffCase diffCase(const std::string& name) {
  for (const DiffCase& c : diffCases())
    if (c.name == name) return c;
  // An unknown name is recorded as a failure and an empty case returned, because a function with a
  // return value cannot stop the test with an ASSERT.
  ADD_FAILURE() << "no case " << name;
  return {};
}

// With no change there is no hunk, and the missing final line feed in the second pair is not
// mentioned either.
TEST(UnifiedDiff, EqualTextsGiveTheHeaderAlone) {
  EXPECT_EQ(unifiedDiff("a\nb\n", "a\nb\n", "E", "A"), "--- E\n+++ A\n");
  EXPECT_EQ(unifiedDiff("a\nb", "a\nb", "E", "A"), "--- E\n+++ A\n");
  EXPECT_EQ(unifiedDiff("", "", "E", "A"), "--- E\n+++ A\n");
}

TEST(UnifiedDiff, ShowsAtMostMaxLinesThenCountsTheOthers) {
  const DiffCase c = diffCase("ContextsApartMakeTwoHunks");
  const std::vector<std::string> full = linesOf(c.diff);  // 2 header lines, then 2 hunks of 9 lines
  // Stops the test if the table row changes, since the loop below indexes up to full[18].
  ASSERT_EQ(full.size(), 20u);
  // The values fall at the edges of the output: nothing shown, the first hunk header alone, inside
  // a hunk, the end of the first hunk, the second header, and all but one line.
  for (std::size_t maxLines : {0, 1, 5, 9, 10, 17}) {
    SCOPED_TRACE(maxLines);
    std::string cut;
    // The two header lines come on top of the limit, so with a limit of 5 the first 7 lines are
    // kept and 18 - 5 = 13 are counted as left out.
    for (std::size_t i = 0; i < 2 + maxLines; ++i) cut += full[i] + "\n";
    cut += "... (" + std::to_string(18 - maxLines) + " more lines)\n";
    EXPECT_EQ(unifiedDiff(c.expected, c.actual, "golden_files/T1.golden", "response", 3, maxLines), cut);
  }
  // At exactly 18 all lines fit and no count is added; larger limits change nothing.
  for (std::size_t maxLines : {18, 19, 40}) {
    SCOPED_TRACE(maxLines);
    EXPECT_EQ(unifiedDiff(c.expected, c.actual, "golden_files/T1.golden", "response", 3, maxLines), c.diff);
  }
}

TEST(UnifiedDiff, TheNoNewlineMarkerCountsAsALine) {
  const DiffCase c = diffCase("BothLackFinalNewlineLastLineChanged");
  // Below the header there are 7 lines: the hunk header, two of context, the removed and the added
  // line, each with a marker. A limit of 4 leaves 3 and separates "-c" from its marker; a limit of
  // 5 lets the marker in and leaves 2.
  EXPECT_EQ(unifiedDiff(c.expected, c.actual, "E", "A", 3, 4),
            "--- E\n+++ A\n@@ -1,3 +1,3 @@\n a\n b\n-c\n... (3 more lines)\n");
  EXPECT_EQ(unifiedDiff(c.expected, c.actual, "E", "A", 3, 5),
            "--- E\n+++ A\n@@ -1,3 +1,3 @@\n a\n b\n-c\n\\ No newline at end of file\n... (2 more lines)\n");
}

TEST(UnifiedDiff, ShowsFortyLinesByDefault) {
  std::string expected;
  std::string actual;
  // All 60 lines differ, so there is no context and the number of lines below the header is easy
  // to count.
  for (int n = 1; n <= 60; ++n) {
    expected += "  \"k" + std::to_string(n) + "\": 1,\n";
    actual += "  \"k" + std::to_string(n) + "\": 2,\n";
  }
  const std::vector<std::string> lines = linesOf(unifiedDiff(expected, actual, "E", "A"));
  // 121 lines below the header: the hunk header, 60 removed, 60 added.
  ASSERT_EQ(lines.size(), 2u + 40u + 1u);
  // The hunk header takes the first of the forty places, so the removed lines fill indexes 3 to 41
  // and end with k39. The header still gives the full 60 lines, though most are not shown.
  EXPECT_EQ(lines[2], "@@ -1,60 +1,60 @@");
  EXPECT_EQ(lines[3], "-  \"k1\": 1,");
  EXPECT_EQ(lines[41], "-  \"k39\": 1,");
  EXPECT_EQ(lines[42], "... (81 more lines)");
}

/// A golden form of `members` members, one of them a signature of
/// `signatureSize` characters.
std::string largeGolden(int members, std::size_t signatureSize) {
  // Member n stands on line n + 1, after the opening brace. Values repeat every seven members, so
  // many lines look alike apart from their keys, and the signature takes the middle member.
  std::string text = "{\n";
  for (int n = 1; n <= members; ++n) {
    text += "  \"m" + std::to_string(n) + "\": ";
    text += n == members / 2 ? "\"" + std::string(signatureSize, 'Q') + "\"" : std::to_string(n % 7);
    text += n < members ? ",\n" : "\n";
  }
  return text + "}\n";
}

TEST(UnifiedDiff, FindsSmallChangesInALargeGoldenForm) {
  // 20002 lines; the signature stands on line 10001. The diff is what GNU
  // diff prints for the same texts.
  const std::string expected = largeGolden(20000, 4'000'000);
  // Both edits keep the length and the line count, so the two texts stay aligned and each change
  // replaces exactly one line.
  std::string actual = expected;
  // The first Q followed by a quote is the last character of the signature, so the two long lines
  // agree until almost their end.
  const std::size_t signatureEnd = actual.find("Q\"");
  actual[signatureEnd] = 'R';
  // Member 19000 holds 19000 % 7 = 2. The text replaced is 11 bytes long, and so is the new one.
  actual.replace(actual.find("\"m19000\": 2"), 11, "\"m19000\": 3");
  const std::string signature = "  \"m10000\": \"" + std::string(4'000'000, 'Q') + "\",";
  std::string changedSignature = signature;
  // The line ends with a Q, a quote and a comma, so the third character from the end is the one
  // changed above.
  changedSignature[changedSignature.size() - 3] = 'R';
  // Two hunks of nine lines each stay below the default limit of forty. The long lines appear in
  // full, because this function does not shorten them.
  EXPECT_EQ(unifiedDiff(expected, actual, "E", "A"),
            "--- E\n+++ A\n"
            "@@ -9998,7 +9998,7 @@\n"
            "   \"m9997\": 1,\n"
            "   \"m9998\": 2,\n"
            "   \"m9999\": 3,\n"
            "-" + signature + "\n"
            "+" + changedSignature + "\n"
            "   \"m10001\": 5,\n"
            "   \"m10002\": 6,\n"
            "   \"m10003\": 0,\n"
            "@@ -18998,7 +18998,7 @@\n"
            "   \"m18997\": 6,\n"
            "   \"m18998\": 0,\n"
            "   \"m18999\": 1,\n"
            "-  \"m19000\": 2,\n"
            "+  \"m19000\": 3,\n"
            "   \"m19001\": 3,\n"
            "   \"m19002\": 4,\n"
            "   \"m19003\": 5,\n");
  EXPECT_EQ(firstDifferenceLine(expected, actual), 10001u);
}

struct FirstDifference {
  const char* name;
  std::string expected;
  std::string actual;
  std::size_t line;
};

class FirstDifferenceLineTest : public ::testing::TestWithParam<FirstDifference> {};

TEST_P(FirstDifferenceLineTest, CountsTheLinesBeforeIt) {
  EXPECT_EQ(firstDifferenceLine(GetParam().expected, GetParam().actual), GetParam().line);
}

INSTANTIATE_TEST_SUITE_P(
    GoldenDiff, FirstDifferenceLineTest,
    ::testing::Values(FirstDifference{"FirstByte", "a\nb\n", "x\nb\n", 1},
                      FirstDifference{"EndOfTheFirstLine", "ab\nc\n", "ax\nc\n", 1},
                      FirstDifference{"LineFeedOfTheFirstLine", "a\nb", "ab", 1},
                      FirstDifference{"FirstByteOfALaterLine", "a\nb\nc\n", "a\nb\nx\n", 3},
                      FirstDifference{"Middle", numbers(1, 10), numbers(1, 6) + "seven\n" + numbers(8, 10), 7},
                      FirstDifference{"ActualGoesOn", "a\nb\n", "a\nb\nc\n", 3},
                      FirstDifference{"ActualAddsTheFinalLineFeed", "a\nb", "a\nb\n", 2},
                      FirstDifference{"ExpectedGoesOn", "a\nb\nc\n", "a\nb\n", 3},
                      FirstDifference{"EmptyExpected", "", "a\n", 1},
                      FirstDifference{"CrlfFromTheStart", "a\nb\n", "a\r\nb\r\n", 1},
                      FirstDifference{"CrlfOnALaterLine", "a\nb\nc\n", "a\nb\r\nc\n", 2}),
    [](const ::testing::TestParamInfo<FirstDifference>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace golden

namespace golden {
namespace {

// Stands where text was left out and comes on top of the characters shown, so 160 characters cut
// on both sides give a longer line.
const std::string kCut = "\xE2\x80\xA6";  // …

/// A line of `size` characters "0123456789012..." with `at` (0-based) changed to `c`.
std::string digits(std::size_t size, std::size_t at = std::string::npos, char c = 'x') {
  std::string line;
  // The digit at offset i is i % 10, which makes an offset readable in a failure message.
  for (std::size_t i = 0; i < size; ++i) line += static_cast<char>('0' + i % 10);
  // The default position lies beyond any size, so without one the line stays plain. The
  // replacement "x" is not a digit and therefore differs at any position.
  if (at < size) line[at] = c;
  return line;
}

TEST(ReadableDiff, CutsALongChangedLineAroundItsFirstDifference) {
  // A signing time changed inside a value of 150 000 characters, on line 3.
  const std::string before = "  \"signature\": \"" + digits(150000) + "\",";
  const std::string after = "  \"signature\": \"" + digits(150000, 90000) + "\",";
  const std::string diff = readableDiff("{\n  \"a\": 1,\n" + before + "\n  \"z\": 2\n}\n",
                                        "{\n  \"a\": 1,\n" + after + "\n  \"z\": 2\n}\n", "E", "A");
  const std::size_t column = 16 + 90000 + 1;  // the opening quote stands at column 16
  // From 80 characters before the difference, 160 in all: offsets 89936 to 90095. The changed
  // character is then at index 80 of the part.
  const std::string shownBefore = before.substr(column - 1 - 80, 160);
  const std::string shownAfter = after.substr(column - 1 - 80, 160);
  // Guards the test's own arithmetic: a wrong column would cut both sides at the wrong place.
  ASSERT_EQ(shownAfter[80], 'x');
  // The position line comes once, before the removed line; the added line that pairs with it has
  // none. The hunk header keeps its usual counts, which do not include position lines.
  EXPECT_EQ(diff,
            "--- E\n+++ A\n"
            "@@ -1,5 +1,5 @@\n"
            " {\n"
            "   \"a\": 1,\n"
            "@@ line 3, column " + std::to_string(column) + " @@\n"
            "-" + kCut + shownBefore + kCut + "\n"
            "+" + kCut + shownAfter + kCut + "\n"
            "   \"z\": 2\n"
            " }\n");
}

TEST(ReadableDiff, LinesOfUpTo200CharactersStayWhole) {
  struct Case {
    const char* name;
    std::string expected;
    std::string actual;
    std::string diff;
  };
  // Exactly at the limit: the line stays whole and gets no position line.
  const std::string whole200 = digits(200);
  const std::string whole200Changed = digits(200, 150);
  // 201 characters in 201 bytes, and 200 characters in 400 bytes.
  const std::string long201 = digits(201);
  // One character over. The change is at offset 150, so the part starts at 70 and would run to
  // 230, past the end at 201. It therefore holds 131 characters and has an ellipsis in front only.
  const std::string long201Changed = digits(201, 150);
  std::string wide;
  for (int i = 0; i < 200; ++i) wide += "\xC3\xA9";
  // Replaces the character at bytes 300 and 301, the 151st. The line stays whole at 400 bytes,
  // which shows that the limit counts characters.
  const std::string wideChanged = wide.substr(0, 300) + "\xC3\xA8" + wide.substr(302);
  const std::vector<Case> cases = {
      {"200 characters", whole200 + "\n", whole200Changed + "\n",
       "--- E\n+++ A\n@@ -1 +1 @@\n-" + whole200 + "\n+" + whole200Changed + "\n"},
      {"200 characters of two bytes", wide + "\n", wideChanged + "\n",
       "--- E\n+++ A\n@@ -1 +1 @@\n-" + wide + "\n+" + wideChanged + "\n"},
      {"201 characters", long201 + "\n", long201Changed + "\n",
       "--- E\n+++ A\n@@ -1 +1 @@\n@@ line 1, column 151 @@\n-" + kCut + long201.substr(70, 131) + "\n+" + kCut +
           long201Changed.substr(70, 131) + "\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(readableDiff(c.expected, c.actual, "E", "A"), c.diff);
  }
}

TEST(ReadableDiff, ColumnsCountCharactersAndCutsNeverSplitOne) {
  // 300 characters of two bytes each; the 200th changes in its second byte.
  std::string line;
  for (int i = 0; i < 300; ++i) line += "\xC3\xA9";
  std::string changed = line;
  // The first differing byte lies inside a character, so both the column and the cut have to be
  // taken from the character's first byte.
  changed[2 * 199 + 1] = '\xA8';  // é becomes è
  const std::string diff = readableDiff(line + "\n", changed + "\n", "E", "A");
  // Turns character positions into byte offsets; this works because each character in these lines
  // is two bytes long.
  auto part = [](const std::string& text, std::size_t firstCharacter, std::size_t count) {
    return text.substr(2 * firstCharacter, 2 * count);
  };
  // The changed character has offset 199, so the part starts at 199 - 80 = 119 and holds 160
  // characters, which are 320 bytes.
  EXPECT_EQ(diff, "--- E\n+++ A\n@@ -1 +1 @@\n@@ line 1, column 200 @@\n-" + kCut + part(line, 119, 160) + kCut +
                      "\n+" + kCut + part(changed, 119, 160) + kCut + "\n");
}

TEST(ReadableDiff, WhatALongLineIsCutAroundWhenItHasNoLongPair) {
  struct Case {
    const char* name;
    std::string expected;
    std::string actual;
    std::string diff;
  };
  const std::string longLine = digits(300);
  // The part shown runs from 80 characters before the difference to 80 from it on, clipped to the
  // line, with an ellipsis only on a side where something was left out. A change at offset 10
  // shows offsets 0 to 89. "0123x" agrees with the digits for four characters, so the column is 5
  // and the long line shows 84. A long line that stands as context has no difference to point at,
  // so it gets no position line.
  const std::vector<Case> cases = {
      // Near the start: nothing is cut before.
      {"difference in the first 80", longLine + "\n", digits(300, 10) + "\n",
       "--- E\n+++ A\n@@ -1 +1 @@\n@@ line 1, column 11 @@\n-" + longLine.substr(0, 90) + kCut + "\n+" +
           digits(300, 10).substr(0, 90) + kCut + "\n"},
      // One line a prefix of the other: the column is just past the shorter.
      {"a longer line", longLine + "\n", longLine + "abc\n",
       "--- E\n+++ A\n@@ -1 +1 @@\n@@ line 1, column 301 @@\n-" + kCut + longLine.substr(220) + "\n+" + kCut +
           longLine.substr(220) + "abc\n"},
      // A long line paired with a short one: the short one stays whole, the
      // long one has the position, in its own file.
      {"long against short", "a\nshort\nb\n", "a\n" + longLine + "\nb\n",
       "--- E\n+++ A\n@@ -1,3 +1,3 @@\n a\n-short\n@@ line 2, column 1 @@\n+" + longLine.substr(0, 80) + kCut +
           "\n b\n"},
      {"short against long", "a\n" + longLine + "\nb\n", "a\n0123x\nb\n",
       "--- E\n+++ A\n@@ -1,3 +1,3 @@\n a\n@@ line 2, column 5 @@\n-" + longLine.substr(0, 84) + kCut +
           "\n+0123x\n b\n"},
      // A line only one side has is cut from its start.
      {"added", "a\n", "a\n" + longLine + "\n",
       "--- E\n+++ A\n@@ -1 +1,2 @@\n a\n@@ line 2, column 1 @@\n+" + longLine.substr(0, 80) + kCut + "\n"},
      {"removed", "a\n" + longLine + "\n", "a\n",
       "--- E\n+++ A\n@@ -1,2 +1 @@\n a\n@@ line 2, column 1 @@\n-" + longLine.substr(0, 80) + kCut + "\n"},
      // An unchanged long line shows its start.
      {"long context", longLine + "\nx\n", longLine + "\ny\n",
       "--- E\n+++ A\n@@ -1,2 +1,2 @@\n " + longLine.substr(0, 80) + kCut + "\n-x\n+y\n"},
      // A cut last line without a line feed keeps its marker.
      {"no final line feed", "a\n" + longLine, "a\n" + digits(300, 250),
       "--- E\n+++ A\n@@ -1,2 +1,2 @@\n a\n@@ line 2, column 251 @@\n-" + kCut + longLine.substr(170) +
           "\n\\ No newline at end of file\n+" + kCut + digits(300, 250).substr(170) +
           "\n\\ No newline at end of file\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(readableDiff(c.expected, c.actual, "E", "A"), c.diff);
  }
}

// The first removed line is matched with the first added one and the second with the second. Each
// position line stands before its removed line, while the added lines follow together and are cut
// at their partner's position.
TEST(ReadableDiff, PairsTheLinesOfARunOfChangesInOrder) {
  // The first pair differs first at offset 20, where `a1` has its "x", though `b1` has its own at
  // 30, so both are cut after 100 characters. The second pair differs at 220 and both parts start
  // at 140.
  const std::string a1 = digits(250, 20), a2 = digits(250, 220);
  const std::string b1 = digits(250, 30), b2 = digits(250, 230);
  const std::string diff = readableDiff("{\n" + a1 + "\n" + a2 + "\n}\n", "{\n" + b1 + "\n" + b2 + "\n}\n", "E", "A");
  EXPECT_EQ(diff, "--- E\n+++ A\n@@ -1,4 +1,4 @@\n {\n"
                  "@@ line 2, column 21 @@\n-" + a1.substr(0, 100) + kCut + "\n"
                  "@@ line 3, column 221 @@\n-" + kCut + a2.substr(140) + "\n"
                  "+" + b1.substr(0, 100) + kCut + "\n"
                  "+" + kCut + b2.substr(140) + "\n"
                  " }\n");
}

}  // namespace
}  // namespace golden

namespace golden {
namespace {

TEST(ReadableDiff, TellsAfterAChangedBase64ValueWhatItDecodesTo) {
  // 9 + 400 + 10 = 419 bytes, so the names that differ begin at offset 419, counted from 0. That
  // is the byte named in the last check on `block`.
  const std::string head = "%PDF-1.7\n" + std::string(400, '%') + "\n/Author (";
  // The member "z" changes as well and follows the signature directly, so the run has two added
  // lines and the decoded lines must wait until after the second.
  const auto form = [&](const std::string& name, const std::string& z) {
    return "{\n  \"signature\": \"" + testsupport::encodeBase64(head + name + ")") + "\",\n  \"z\": " + z +
           "\n}\n";
  };
  const std::string expected = form("OLD", "1");
  const std::string actual = form("NEW", "2");
  const std::vector<DecodedDifference> decoded = decodedDifferences(expected, actual);
  ASSERT_EQ(decoded.size(), 1u);
  // The same diff without decoded values is the reference: passing them in may insert lines but
  // must change no others.
  const std::string plain = readableDiff(expected, actual, "E", "A");
  const std::string diff = readableDiff(expected, actual, "E", "A", decoded);
  // The lines of the decoded values come after the run's added lines, each after "# ".
  std::string block;
  for (const std::string& line : decodedDifferenceLines(decoded[0])) block += "# " + line + "\n";
  const std::size_t added = plain.find("+  \"z\": 2\n");
  // Must hold before the position is used below, since arithmetic on npos would give a meaningless
  // split.
  ASSERT_NE(added, std::string::npos);
  const std::size_t end = added + std::string("+  \"z\": 2\n").size();
  // The text up to the end of the run's last added line, then the decoded lines, then the rest of
  // the hunk.
  EXPECT_EQ(diff, plain.substr(0, end) + block + plain.substr(end));
  // The expected block was built by the same function that `readableDiff` may draw on, so these
  // two checks pin down some of its words independently.
  EXPECT_NE(block.find("# the values of golden line 2 and response line 2, decoded from base64:\n"), std::string::npos);
  EXPECT_NE(block.find("\n#   first difference at byte 419:\n"), std::string::npos);

  // The decoded lines count in the forty lines shown.
  std::string many = "{\n";
  std::string other = "{\n";
  // Ten signatures on neighbouring lines make a single run, with "z" equal on both sides as
  // context after it.
  for (int i = 0; i < 10; ++i) {
    many += "  \"s" + std::to_string(i) + "\": \"" + testsupport::encodeBase64(head + "OLD)") + "\",\n";
    other += "  \"s" + std::to_string(i) + "\": \"" + testsupport::encodeBase64(head + "NEW)") + "\",\n";
  }
  many += "  \"z\": 1\n}\n";
  other += "  \"z\": 1\n}\n";
  const std::vector<DecodedDifference> ten = decodedDifferences(many, other);
  ASSERT_EQ(ten.size(), 10u);
  // 1 + 1 + 10 + 20 + 60 + 2 = 94 lines in full, six decoded lines for each value. Forty are
  // shown, which leaves the 54 named in the last line.
  const std::string bounded = readableDiff(many, other, "E", "A", ten);
  // Below the two headers: the hunk's header, "{", 10 positions, 20 cut
  // lines, 60 decoded lines and 2 lines of context, of which 40 are shown.
  EXPECT_EQ(std::count(bounded.begin(), bounded.end(), '\n'), 2 + 40 + 1);
  EXPECT_NE(bounded.find("\n... (54 more lines)\n"), std::string::npos);
}

}  // namespace
}  // namespace golden
