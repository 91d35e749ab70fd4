// What changed between a golden file and the golden form of a response, side
// by side, as the HTML report shows it: rows of lines that face each other,
// changed ones marked, long runs of unchanged lines folded, bounded in size.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace golden {

/// One row of a side-by-side diff.
struct DiffRow {
  enum class Kind {
    kSame,     ///< a line of context, the same on both sides
    kChanged,  ///< a line removed, added or replaced: one side may be empty
    kGap,      ///< `skipped` unchanged lines left out
  };
  Kind kind = Kind::kSame;
  std::size_t expectedLine = 0;  ///< 1-based; 0 when the row has no line on that side
  std::size_t actualLine = 0;    ///< 1-based; 0 when the row has no line on that side
  std::string expected;          ///< that line, without its line feed
  std::string actual;
  std::size_t skipped = 0;       ///< kGap: how many lines
};

/// The side-by-side form of the changes from `expected` to `actual`, with
/// the edit script of the unified diff (changedRuns): `context` same lines
/// around each change and a gap row for the unchanged lines between (and
/// before and after) them; in a change, the removed lines face the added ones in order and
/// the longer side goes on facing nothing. A line longer than
/// `longestLine` bytes shows its start (never half a character) followed by
/// "\u2026 (cut: N bytes)". Rows stop once their text passes `size` bytes;
/// `cut` then tells so. Equal texts give no rows.
std::vector<DiffRow> sideBySideDiff(std::string_view expected, std::string_view actual, std::size_t context,
                                    std::size_t longestLine, std::size_t size, bool& cut);

}  // namespace golden
