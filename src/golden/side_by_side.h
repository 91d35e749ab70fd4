// What changed between a golden file and the golden form of a response, side
// by side, as the HTML report shows it: rows of lines that face each other,
// changed ones marked, within a changed pair the part that differs, long
// runs of unchanged lines folded, bounded in size.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "golden/decoded_values.h"

namespace golden {

/// Bytes [begin, end) of a shown line.
struct ByteSpan {
  std::size_t begin = 0;
  std::size_t end = 0;
};

/// One row of a side-by-side diff.
struct DiffRow {
  enum class Kind {
    kSame,     ///< a line of context, the same on both sides
    kChanged,  ///< a line removed, added or replaced: one side may be empty
    kGap,      ///< `skipped` unchanged lines left out
    kDecoded,  ///< what the long base64 values of the changed row above decode to (`note`)
  };
  Kind kind = Kind::kSame;
  std::size_t expectedLine = 0;  ///< 1-based; 0 when the row has no line on that side
  std::size_t actualLine = 0;    ///< 1-based; 0 when the row has no line on that side
  std::string expected;          ///< that line, without its line feed
  std::string actual;
  std::size_t skipped = 0;       ///< kGap: how many lines
  /// kChanged with a line on both sides: the part of `expected`, and of
  /// `actual`, that differs from the other line; what stands before and
  /// after it is the same in both lines (an empty part: the other line
  /// only inserts there).
  ByteSpan expectedChange;
  ByteSpan actualChange;
  std::string note;              ///< kDecoded: decodedDifferenceLines, each ended by a line feed
};

/// The side-by-side form of the changes from `expected` to `actual`, with
/// the edit script of the unified diff (changedRuns): `context` same lines
/// around each change and a gap row for the unchanged lines between (and
/// before and after) them; in a change, the removed lines face the added ones in order and
/// the longer side goes on facing nothing. In a pair of lines that face each
/// other, the change spans from their first difference to their last (by
/// their common start and end, whole UTF-8 characters), and a line longer
/// than `longestLine` bytes shows `longestLine` bytes of it from a quarter of
/// that before its first difference, with "\u2026" on each side where it is
/// cut. Any other line longer than `longestLine` bytes shows its start
/// followed by "\u2026 (cut: N bytes)". Never half a character. After a pair
/// that one of `decoded` names comes a kDecoded row. Rows stop once their
/// text passes `size` bytes; `cut` then tells so. Equal texts give no rows.
std::vector<DiffRow> sideBySideDiff(std::string_view expected, std::string_view actual, std::size_t context,
                                    std::size_t longestLine, std::size_t size, bool& cut,
                                    const std::vector<DecodedDifference>& decoded = {});

}  // namespace golden
