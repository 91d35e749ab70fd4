#include "golden/side_by_side.h"

#include <algorithm>

#include "golden/line_diff.h"
#include "text/cut_text.h"
#include "text/utf8.h"

namespace golden {
namespace {

constexpr std::string_view kEllipsis = "\xE2\x80\xA6";  // …

std::string_view bodyOf(std::string_view line) {
  if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
  return line;
}

/// `line` without its line feed, its start only when longer than `longest`.
std::string shownLine(std::string_view line, std::size_t longest) {
  std::string shown;
  text::appendCutText(shown, bodyOf(line), longest);
  return shown;
}

/// How many bytes two lines share at their start and at their end, in whole
/// characters, the two never overlapping in the shorter line.
struct CommonEnds {
  std::size_t start = 0;
  std::size_t end = 0;
};

CommonEnds commonEnds(std::string_view a, std::string_view b) {
  CommonEnds common;
  std::size_t& p = common.start;
  p = static_cast<std::size_t>(std::mismatch(a.begin(), a.end(), b.begin(), b.end()).first - a.begin());
  while (p > 0 && ((p < a.size() && text::isContinuationByte(a[p])) ||
                   (p < b.size() && text::isContinuationByte(b[p])))) {
    --p;
  }
  const std::size_t room = std::min(a.size(), b.size()) - p;
  std::size_t& s = common.end;
  while (s < room && a[a.size() - 1 - s] == b[b.size() - 1 - s]) ++s;
  while (s > 0 && text::isContinuationByte(a[a.size() - s])) --s;  // the same bytes in `b`
  return common;
}

/// One line of a pair (`line`, without its line feed), whole or cut as
/// sideBySideDiff says, into `shown`; `change` gets where, in `shown`, the
/// part between the common ends stands.
void showPaired(std::string_view line, CommonEnds common, std::size_t longest, std::string& shown,
                ByteSpan& change) {
  const std::size_t changeBegin = common.start;
  const std::size_t changeEnd = line.size() - common.end;
  if (line.size() <= longest) {
    shown.assign(line);
    change = {changeBegin, changeEnd};
    return;
  }
  // The start is in the common part, the same bytes in both lines: both are
  // cut at the same place.
  std::size_t start = changeBegin > longest / 4 ? changeBegin - longest / 4 : 0;
  while (start < changeBegin && text::isContinuationByte(line[start])) ++start;
  const std::size_t end = start + text::prefixLength(line.substr(start), longest);
  shown.reserve(end - start + 2 * kEllipsis.size());
  if (start > 0) shown += kEllipsis;
  const std::size_t base = shown.size();
  shown.append(line.substr(start, end - start));
  if (end < line.size()) shown += kEllipsis;
  const auto place = [&](std::size_t at) { return base + std::clamp(at, start, end) - start; };
  change = {place(changeBegin), place(changeEnd)};
}

/// decodedDifferenceLines, each ended by a line feed.
std::string noteOf(const DecodedDifference& difference) {
  std::string note;
  for (const std::string& line : decodedDifferenceLines(difference)) {
    note += line;
    note += '\n';
  }
  return note;
}

/// Collects rows until their text passes the size limit.
class SideBySideRows {
 public:
  SideBySideRows(const std::vector<std::string_view>& a, const std::vector<std::string_view>& b,
                 std::size_t longest, std::size_t size, const std::vector<DecodedDifference>& decoded)
      : a_(a), b_(b), longest_(longest), size_(size), decoded_(decoded) {}

  /// Once the rows are full, nothing more is added.
  void add(DiffRow::Kind kind, std::size_t i, bool hasExpected, std::size_t j, bool hasActual) {
    if (full()) {
      dropped_ = true;
      return;
    }
    DiffRow row;
    row.kind = kind;
    if (hasExpected) row.expectedLine = i + 1;
    if (hasActual) row.actualLine = j + 1;
    if (kind == DiffRow::Kind::kChanged && hasExpected && hasActual) {
      const std::string_view a = bodyOf(a_[i]);
      const std::string_view b = bodyOf(b_[j]);
      const CommonEnds common = commonEnds(a, b);
      showPaired(a, common, longest_, row.expected, row.expectedChange);
      showPaired(b, common, longest_, row.actual, row.actualChange);
    } else {
      if (hasExpected) row.expected = shownLine(a_[i], longest_);
      if (hasActual) row.actual = shownLine(b_[j], longest_);
    }
    used_ += row.expected.size() + row.actual.size();
    rows_.push_back(std::move(row));
    if (kind == DiffRow::Kind::kChanged && hasExpected && hasActual) addDecoded(i + 1, j + 1);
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

  /// The row of what lines `expectedLine` and `actualLine` decode to, if
  /// `decoded` names them (its pairs come in the order rows are added).
  void addDecoded(std::size_t expectedLine, std::size_t actualLine) {
    while (next_ < decoded_.size() && decoded_[next_].expectedLine < expectedLine) ++next_;
    if (next_ == decoded_.size() || decoded_[next_].expectedLine != expectedLine ||
        decoded_[next_].actualLine != actualLine) {
      return;
    }
    if (full()) {
      dropped_ = true;
      return;
    }
    DiffRow row;
    row.kind = DiffRow::Kind::kDecoded;
    row.expectedLine = expectedLine;
    row.actualLine = actualLine;
    row.note = noteOf(decoded_[next_++]);
    used_ += row.note.size();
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
  const std::vector<DecodedDifference>& decoded_;
  std::size_t next_ = 0;  ///< the first of `decoded_` not yet shown or passed
  std::size_t used_ = 0;
  bool dropped_ = false;
  std::vector<DiffRow> rows_;

  bool full() const { return used_ > size_; }
};

}  // namespace

std::vector<DiffRow> sideBySideDiff(std::string_view expected, std::string_view actual, std::size_t context,
                                    std::size_t longestLine, std::size_t size, bool& cut,
                                    const std::vector<DecodedDifference>& decoded) {
  const std::vector<std::string_view> a = splitLines(expected);
  const std::vector<std::string_view> b = splitLines(actual);
  const std::vector<ChangedRun> changes = changedRuns(a, b, context);
  SideBySideRows rows(a, b, longestLine, size, decoded);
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
