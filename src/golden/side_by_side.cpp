#include "golden/side_by_side.h"

#include <algorithm>

#include "golden/line_diff.h"
#include "text/cut_text.h"

namespace golden {
namespace {

/// `line` without its line feed, its start only when longer than `longest`.
std::string shownLine(std::string_view line, std::size_t longest) {
  if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
  std::string shown;
  text::appendCutText(shown, line, longest);
  return shown;
}

/// Collects rows until their text passes the size limit.
class SideBySideRows {
 public:
  SideBySideRows(const std::vector<std::string_view>& a, const std::vector<std::string_view>& b,
                 std::size_t longest, std::size_t size)
      : a_(a), b_(b), longest_(longest), size_(size) {}

  /// Once the rows are full, nothing more is added.
  void add(DiffRow::Kind kind, std::size_t i, bool hasExpected, std::size_t j, bool hasActual) {
    if (full()) {
      dropped_ = true;
      return;
    }
    DiffRow row;
    row.kind = kind;
    if (hasExpected) {
      row.expectedLine = i + 1;
      row.expected = shownLine(a_[i], longest_);
    }
    if (hasActual) {
      row.actualLine = j + 1;
      row.actual = shownLine(b_[j], longest_);
    }
    used_ += row.expected.size() + row.actual.size();
    rows_.push_back(std::move(row));
  }

  void addGap(std::size_t lines) {
    if (lines == 0) return;
    if (full()) {
      dropped_ = true;
      return;
    }
    DiffRow row;
    row.kind = DiffRow::Kind::kGap;
    row.skipped = lines;
    rows_.push_back(std::move(row));
  }

  /// Whether a row was left out for the size limit.
  bool dropped() const { return dropped_; }
  std::vector<DiffRow> take() { return std::move(rows_); }

 private:
  const std::vector<std::string_view>& a_;
  const std::vector<std::string_view>& b_;
  std::size_t longest_;
  std::size_t size_;
  std::size_t used_ = 0;
  bool dropped_ = false;
  std::vector<DiffRow> rows_;

  bool full() const { return used_ > size_; }
};

}  // namespace

std::vector<DiffRow> sideBySideDiff(std::string_view expected, std::string_view actual, std::size_t context,
                                    std::size_t longestLine, std::size_t size, bool& cut) {
  const std::vector<std::string_view> a = splitLines(expected);
  const std::vector<std::string_view> b = splitLines(actual);
  const std::vector<ChangedRun> changes = changedRuns(a, b, context);
  SideBySideRows rows(a, b, longestLine, size);
  std::size_t i = 0;  // next line of `expected` not yet shown or skipped
  std::size_t j = 0;
  for (std::size_t k = 0; k < changes.size(); ++k) {
    const ChangedRun& change = changes[k];
    // The unchanged lines before this change: context after the previous
    // change, a gap, context before this one.
    const std::size_t same = change.a0 - i;
    const std::size_t after = k == 0 ? 0 : std::min(context, same);
    const std::size_t before = std::min(context, same - after);
    for (std::size_t n = 0; n < after; ++n, ++i, ++j) rows.add(DiffRow::Kind::kSame, i, true, j, true);
    rows.addGap(same - after - before);
    i += same - after - before;
    j += same - after - before;
    for (; i < change.a0; ++i, ++j) rows.add(DiffRow::Kind::kSame, i, true, j, true);
    while (i < change.a1 || j < change.b1) {
      rows.add(DiffRow::Kind::kChanged, i, i < change.a1, j, j < change.b1);
      if (i < change.a1) ++i;
      if (j < change.b1) ++j;
    }
  }
  if (!changes.empty()) {
    const std::size_t after = std::min(context, a.size() - i);
    for (std::size_t n = 0; n < after; ++n, ++i, ++j) rows.add(DiffRow::Kind::kSame, i, true, j, true);
    rows.addGap(a.size() - i);
  }
  cut = rows.dropped();
  return rows.take();
}

}  // namespace golden
