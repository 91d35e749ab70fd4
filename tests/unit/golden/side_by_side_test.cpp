#include "golden/side_by_side.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "numbered_lines.h"

namespace golden {
namespace {

using golden_test::numbers;

/// Rows as short lines: "= 1 1 text", "~ 2 2 old | new" (0 for no line),
/// "... 5" for a gap.
std::vector<std::string> shown(const std::vector<DiffRow>& rows) {
  std::vector<std::string> lines;
  for (const DiffRow& row : rows) {
    switch (row.kind) {
      case DiffRow::Kind::kGap:
        lines.push_back("... " + std::to_string(row.skipped));
        break;
      case DiffRow::Kind::kSame:
        lines.push_back("= " + std::to_string(row.expectedLine) + " " + std::to_string(row.actualLine) + " " +
                        row.expected + (row.expected == row.actual ? "" : " <differs> " + row.actual));
        break;
      case DiffRow::Kind::kChanged:
        lines.push_back("~ " + std::to_string(row.expectedLine) + " " + std::to_string(row.actualLine) + " " +
                        row.expected + " | " + row.actual);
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
    bool cut = true;
    EXPECT_EQ(shown(sideBySideDiff(row.expected, row.actual, 3, 100, 10000, cut)), row.rows);
    EXPECT_FALSE(cut);
  }
}

TEST(SideBySideDiff, CutsLongLinesAndStopsAtItsSize) {
  const std::string longLine = "  \"signature\": \"" + std::string(5000, 'A') + "\xC3\xA9\"\n";
  bool cut = true;
  std::vector<DiffRow> rows = sideBySideDiff("{\n" + longLine + "}\n", "{\n}\n", 3, 20, 10000, cut);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[1].expected, "  \"signature\": \"AAAA\xE2\x80\xA6 (cut: 5019 bytes)");
  EXPECT_FALSE(cut);

  // A thousand changed lines, with room for about fifteen (5 to 8 bytes a row).
  rows = sideBySideDiff(numbers(1, 1000), numbers(2001, 3000), 3, 100, 80, cut);
  EXPECT_TRUE(cut);
  EXPECT_GE(rows.size(), 10u);
  EXPECT_LE(rows.size(), 17u);
}

}  // namespace
}  // namespace golden
