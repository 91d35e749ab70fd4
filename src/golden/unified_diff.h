// What changed between a golden file and the golden form of a response, as
// the detailed log shows it when the two differ: the line of the first
// difference and a unified diff as `diff -u` prints it, with long lines cut
// around where they differ so that a change inside a value of 150 KB stays
// readable.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "golden/decoded_values.h"

namespace golden {

/// 1-based number of the line that holds the first byte where `expected` and
/// `actual` differ (counting line feeds in `expected` before it); when one is
/// a prefix of the other, the byte just past the shorter one.
/// REQUIRES: they differ.
std::size_t firstDifferenceLine(std::string_view expected, std::string_view actual);

/// A unified diff from `expected` to `actual`, line for line what `diff -u`
/// prints: "--- <expectedLabel>" and "+++ <actualLabel>", then hunks
/// "@@ -a,b +c,d @@" with `context` lines of context around the changes
/// (hunks whose contexts meet are merged) and ' ', '-', '+' prefixed lines.
/// Lines are compared whole, so "x\r\n" and "x\n" differ, and so do a last
/// line without a line feed and the same line with one; a last line without a
/// line feed is followed by "\ No newline at end of file". After the two
/// header lines at most `maxLines` lines are shown, then "... (N more lines)"
/// with N the number left out. Every line of the result ends with a line
/// feed. Equal texts give the two header lines alone.
std::string unifiedDiff(std::string_view expected, std::string_view actual,
                        const std::string& expectedLabel, const std::string& actualLabel,
                        std::size_t context = 3, std::size_t maxLines = 40);

/// unifiedDiff with 3 lines of context and at most 40 lines, in which a line
/// of more than 200 characters is cut: a removed or added line shows the 80
/// characters before the first character where it differs from the line at
/// the same place in the other side's run of changes (the first of the line
/// when it has none) and the 80 from that character on, with "…" where it is
/// cut, and is preceded by "@@ line L, column C @@" (its line and that
/// character's 1-based column; an added line cut as its removed pair was
/// shares the pair's). An unchanged line shows its first 80 characters.
/// Characters are UTF-8 sequences, never cut apart; lines of up to 200
/// characters stay whole. After the added lines of a run of changes, each
/// of `decoded` that names a pair of the run gets its
/// decodedDifferenceLines, each prefixed with "# " (in the line budget).
std::string readableDiff(std::string_view expected, std::string_view actual, const std::string& expectedLabel,
                         const std::string& actualLabel, const std::vector<DecodedDifference>& decoded = {});

}  // namespace golden
