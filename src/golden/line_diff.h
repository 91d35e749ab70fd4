// Which lines of two texts differ: a shortest edit script between two
// sequences of lines, found with Myers' O((N+M)·D) algorithm in linear space.
//
// Lines are compared by content only. Each is numbered by its content first,
// so the search compares integers, and a line found in only one of the texts
// is marked changed before the search starts. When the two texts share
// little, the search stops refining past a bounded cost and settles for a
// good edit script instead of a shortest one, so its time stays close to
// linear in their size. Runs of changed lines are then slid over identical
// neighbours, as `diff` does, so that a change reads as one block where it
// can.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace golden {

/// The lines of `text`, each with its line feed; the last one has none when
/// `text` does not end with one.
std::vector<std::string_view> splitLines(std::string_view text);

/// One run of changes: expected lines [a0, a1) replaced by actual lines [b0, b1).
struct ChangedRun {
  std::size_t a0, a1, b0, b1;
};

/// The runs of changes from `expected` to `actual` (as split by splitLines),
/// in order, each as long as it goes; runs slide as detail::diffLines says.
std::vector<ChangedRun> changedRuns(const std::vector<std::string_view>& expected,
                                    const std::vector<std::string_view>& actual, std::size_t reach);

}  // namespace golden

namespace golden::detail {

/// The outcome: one flag per line of each text, true for a line that the
/// edit script deletes (expected) or inserts (actual). The lines of one text
/// that are not flagged pair off in order with those of the other.
struct LineChanges {
  std::vector<char> expected;
  std::vector<char> actual;
};

/// Flags the lines that change from `expected` to `actual`. Runs of changes
/// slide no further than `reach` lines into the lines identical at the start
/// or at the end of both texts (`diff` slides only over the context lines it
/// keeps, so the hunks come out as it prints them).
LineChanges diffLines(const std::vector<std::string_view>& expected,
                      const std::vector<std::string_view>& actual, std::size_t reach);

}  // namespace golden::detail
