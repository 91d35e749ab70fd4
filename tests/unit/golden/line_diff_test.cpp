/*
 * Checks the line diff against an independent measure: the edits it reports must turn one text
 * into the other, and in all but the cut-short case there must be as few of them as possible.
 * Texts are written as strings whose characters each stand for one line, which `linesOf` turns
 * into the views that `diffLines` takes. `commonLength` computes the smallest possible number of
 * edits by a slow but simple table, and `isEditScript` checks the flags against it. Small texts
 * are tried exhaustively, longer ones from fixed random seeds, so a failure can be repeated.
 */
#include "golden/line_diff.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace golden::detail {
namespace {

/// Each character of `text` as one line.
std::vector<std::string_view> linesOf(const std::string& text) {
  std::vector<std::string_view> lines;
  // The views point into `text` and copy nothing, so the string has to outlive the returned lines.
  for (std::size_t i = 0; i < text.size(); ++i) lines.push_back(std::string_view(text).substr(i, 1));
  return lines;
}

/// Length of a longest common subsequence, from the textbook table.
std::size_t commonLength(const std::string& a, const std::string& b) {
  // table[i][j] is the answer for the first i characters of `a` and the first j of `b`. Row 0 and
  // column 0 stay 0, because an empty text shares nothing.
  std::vector<std::vector<std::size_t>> table(a.size() + 1, std::vector<std::size_t>(b.size() + 1, 0));
  for (std::size_t i = 1; i <= a.size(); ++i)
    for (std::size_t j = 1; j <= b.size(); ++j)
      table[i][j] = a[i - 1] == b[j - 1] ? table[i - 1][j - 1] + 1 : std::max(table[i - 1][j], table[i][j - 1]);
  return table[a.size()][b.size()];
}

/// Whether `changes` is an edit script from `a` to `b` (the lines it keeps
/// pair off equal, in order) of `edits` lines when `edits` is given.
::testing::AssertionResult isEditScript(const std::string& a, const std::string& b, const LineChanges& changes,
                                        std::optional<std::size_t> edits) {
  // There must be one flag for each line on each side; the loops below index the flags by line and
  // rely on this check.
  if (changes.expected.size() != a.size() || changes.actual.size() != b.size())
    return ::testing::AssertionFailure() << "flag counts " << changes.expected.size() << ", " << changes.actual.size();
  std::string keptA;
  std::string keptB;
  // A flag of 0 means the line is kept. Dropping the flagged lines from both sides must leave the
  // same text.
  for (std::size_t i = 0; i < a.size(); ++i)
    if (!changes.expected[i]) keptA += a[i];
  for (std::size_t j = 0; j < b.size(); ++j)
    if (!changes.actual[j]) keptB += b[j];
  if (keptA != keptB) return ::testing::AssertionFailure() << "kept lines differ: " << keptA << " / " << keptB;
  // Lines removed from `a` plus lines added from `b`.
  const std::size_t count = a.size() - keptA.size() + b.size() - keptB.size();
  if (edits && count != *edits) return ::testing::AssertionFailure() << count << " edits, not " << *edits;
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult isShortestEditScript(const std::string& a, const std::string& b) {
  const LineChanges changes = diffLines(linesOf(a), linesOf(b), 3);
  // The fewest edits keep a longest common subsequence and change all else: for "abc" and "bd" it
  // is "b", so 3 + 2 - 2 * 1 = 3 edits, two removed and one added.
  return isEditScript(a, b, changes, a.size() + b.size() - 2 * commonLength(a, b)) << " for " << a << " / " << b;
}

/// Every text of at most `maxLength` lines over `alphabet`.
std::vector<std::string> allTexts(const std::string& alphabet, std::size_t maxLength) {
  std::vector<std::string> texts{""};
  // The list grows while it is walked, so it is indexed and its size read again each time;
  // iterators would be invalidated by push_back.
  for (std::size_t k = 0; k < texts.size(); ++k)
    if (texts[k].size() < maxLength)
      for (char c : alphabet) texts.push_back(texts[k] + c);
  return texts;
}

TEST(LineDiff, FindsAShortestEditScriptForEveryPairOfShortTexts) {
  // 1 + 3 + 9 + 27 + 81 = 121 texts, so 14641 ordered pairs, the empty text included.
  const std::vector<std::string> texts = allTexts("abc", 4);
  for (const std::string& a : texts)
    for (const std::string& b : texts) ASSERT_TRUE(isShortestEditScript(a, b));
}

TEST(LineDiff, FindsAShortestEditScriptForLongerTexts) {
  // A fixed seed gives the same texts on each run.
  std::mt19937 random(7);
  auto text = [&](std::size_t length, int letters) {
    std::string t;
    for (std::size_t i = 0; i < length; ++i) t += static_cast<char>('a' + random() % letters);
    return t;
  };
  for (int round = 0; round < 300; ++round) {
    // From 2 to 6 letters; the fewer there are, the more equal lines compete to be matched.
    const int letters = 2 + round % 5;
    const std::string a = text(random() % 80, letters);
    std::string b;
    if (round % 2 == 0) {
      b = text(random() % 80, letters);
    } else {  // a few edits of `a`
      b = a;
      for (int k = static_cast<int>(random() % 5); k > 0; --k) {
        // The empty text is handled apart because a remainder by zero is undefined; an insertion
        // at 0 is still valid there.
        const std::size_t at = b.empty() ? 0 : random() % b.size();
        if (random() % 2 == 0)
          b.insert(at, 1, static_cast<char>('a' + random() % letters));
        else if (!b.empty())
          b.erase(at, 1);
      }
    }
    ASSERT_TRUE(isShortestEditScript(a, b));
  }
}

TEST(LineDiff, ComparesLinesWhole) {
  const std::vector<std::string_view> a = {"{\n", "  \"a\": 1\n", "}\n", "x"};
  const std::vector<std::string_view> b = {"{\n", "  \"a\": 1\r\n", "}\n", "x\n"};
  const LineChanges changes = diffLines(a, b, 3);
  // A 1 marks a changed line: the second differs by a carriage return, the last by its line feed.
  EXPECT_EQ(changes.expected, (std::vector<char>{0, 1, 0, 1}));
  EXPECT_EQ(changes.actual, (std::vector<char>{0, 1, 0, 1}));
}

TEST(LineDiff, GivesAnEditScriptWhenTheSearchIsCutShort) {
  // Texts this different cost more than the search is allowed, and the
  // script it settles for must still be a valid one.
  std::mt19937 random(11);
  std::string a;
  std::string b;
  for (int i = 0; i < 30000; ++i) {
    a += static_cast<char>('a' + random() % 2);
    b += static_cast<char>('a' + random() % 2);
  }
  const LineChanges changes = diffLines(linesOf(a), linesOf(b), 3);
  // No edit count is given: the table for it would need about 900 million cells.
  EXPECT_TRUE(isEditScript(a, b, changes, std::nullopt));
}

}  // namespace
}  // namespace golden::detail
