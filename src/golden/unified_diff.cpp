#include "golden/unified_diff.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "golden/line_diff.h"
#include "text/utf8.h"

namespace golden {
namespace {

constexpr std::string_view kEllipsis = "\xE2\x80\xA6";  // …
/// Lines of more characters than this are cut in a readable diff.
constexpr std::size_t kLongLine = 200;
/// Characters shown on either side of where a cut line differs.
constexpr std::size_t kCutReach = 80;

/// `line` without its line feed.
std::string_view bodyOf(std::string_view line) {
  return !line.empty() && line.back() == '\n' ? line.substr(0, line.size() - 1) : line;
}

/// 1-based character column, in `a`, of the first character in which the
/// bodies `a` and `b` differ (just past the shorter one when one is a prefix
/// of the other).
std::size_t firstDifferenceColumn(std::string_view a, std::string_view b) {
  std::size_t i = static_cast<std::size_t>(std::mismatch(a.begin(), a.end(), b.begin(), b.end()).first - a.begin());
  while (i > 0 && i < a.size() && text::isContinuationByte(a[i])) --i;  // to the start of the character
  return 1 + static_cast<std::size_t>(std::count_if(a.begin(), a.begin() + static_cast<std::ptrdiff_t>(i),
                                                    [](char c) { return !text::isContinuationByte(c); }));
}

/// How a line is shown: whole, or cut around a column.
struct Shown {
  bool cut = false;
  std::size_t column = 1;  ///< When cut: the character the shown part is around.
};

/// The diff's lines below the header: the first `budget` are appended to the
/// output, the others only counted.
class DiffLines {
 public:
  DiffLines(std::string& out, std::size_t budget) : out_(out), budget_(budget) {}

  /// `line` with its prefix; a line without a line feed gets one and the
  /// marker line after it. A cut line shows kCutReach characters before its
  /// column and kCutReach from it on, with "…" where it is cut.
  void add(char prefix, std::string_view line, Shown shown = {}) {
    const bool complete = !line.empty() && line.back() == '\n';
    if (room()) {
      out_ += prefix;
      if (shown.cut) {
        appendCut(bodyOf(line), shown.column);
      } else {
        out_.append(line);
        if (complete) out_.pop_back();
      }
      out_ += '\n';
    }
    if (!complete) addMarker();
  }

  /// A line of its own, as it is.
  void addNote(std::string_view note) {
    if (!room()) return;
    out_.append(note);
    out_ += '\n';
  }

  /// "@@ line L, column C @@", naming where a cut line differs.
  void addPosition(std::size_t line, std::size_t column) {
    if (room()) out_ += "@@ line " + std::to_string(line) + ", column " + std::to_string(column) + " @@\n";
  }

  void addHunkHeader(std::size_t a0, std::size_t a1, std::size_t b0, std::size_t b1) {
    if (!room()) return;
    out_ += "@@ -";
    appendRange(a0, a1);
    out_ += " +";
    appendRange(b0, b1);
    out_ += " @@\n";
  }

  std::size_t omitted() const { return omitted_; }

 private:
  void addMarker() {
    if (room()) out_ += "\\ No newline at end of file\n";
  }

  void appendCut(std::string_view body, std::size_t column) {
    const std::size_t at = column - 1;
    const std::size_t start = at > kCutReach ? text::offsetOfCharacter(body, at - kCutReach) : 0;
    const std::size_t end = text::offsetOfCharacter(body, at + kCutReach);
    if (start > 0) out_ += kEllipsis;
    out_.append(body.substr(start, end - start));
    if (end < body.size()) out_ += kEllipsis;
  }

  /// True when the next line is shown; counts it as omitted otherwise.
  bool room() {
    if (shown_ < budget_) {
      ++shown_;
      return true;
    }
    ++omitted_;
    return false;
  }

  /// "l,c" for the lines [first, end); "l" for one line; "l,0" for none,
  /// with l the line before.
  void appendRange(std::size_t first, std::size_t end) {
    const std::size_t count = end - first;
    out_ += std::to_string(count == 0 ? first : first + 1);
    if (count != 1) {
      out_ += ',';
      out_ += std::to_string(count);
    }
  }

  std::string& out_;
  std::size_t budget_;
  std::size_t shown_ = 0;
  std::size_t omitted_ = 0;
};

/// True when `difference` names the lines of one of the first `pairs` pairs
/// of `change` (1-based line numbers).
bool isPairOf(const DecodedDifference& difference, const ChangedRun& change, std::size_t pairs) {
  if (difference.expectedLine <= change.a0 || difference.expectedLine > change.a0 + pairs) return false;
  return difference.actualLine == change.b0 + (difference.expectedLine - change.a0);
}

/// The changes of one hunk, lines cut as `longLine` asks (0: never), with
/// what the pairs of `decoded` decode to.
class HunkWriter {
 public:
  HunkWriter(const std::vector<std::string_view>& a, const std::vector<std::string_view>& b, DiffLines& lines,
             std::size_t longLine, const std::vector<DecodedDifference>& decoded)
      : a_(a), b_(b), lines_(lines), longLine_(longLine), decoded_(decoded) {}

  void unchanged(std::size_t i) { lines_.add(' ', a_[i], cutIfLong(a_[i], 1)); }

  /// Expected lines [a0, a1) replaced by actual lines [b0, b1): each line
  /// pairs with the one at the same place in the other run, if any, and a
  /// long line is cut around where it differs from its pair. A cut line
  /// follows the position of its difference, except an added line cut as its
  /// removed pair was (the position above names both).
  void change(const ChangedRun& change) {
    const std::size_t pairs = std::min(change.a1 - change.a0, change.b1 - change.b0);
    for (std::size_t i = change.a0; i < change.a1; ++i) {
      const std::size_t t = i - change.a0;
      const std::size_t column = t < pairs ? columnOf(a_[i], b_[change.b0 + t]) : 1;
      const Shown shown = cutIfLong(a_[i], column);
      if (shown.cut) lines_.addPosition(i + 1, column);
      lines_.add('-', a_[i], shown);
    }
    for (std::size_t j = change.b0; j < change.b1; ++j) {
      const std::size_t t = j - change.b0;
      const std::size_t column = t < pairs ? columnOf(a_[change.a0 + t], b_[j]) : 1;
      const Shown shown = cutIfLong(b_[j], column);
      const bool pairShownCut = t < pairs && cutIfLong(a_[change.a0 + t], column).cut;
      if (shown.cut && !pairShownCut) lines_.addPosition(j + 1, column);
      lines_.add('+', b_[j], shown);
    }
    for (const DecodedDifference& difference : decoded_) {
      if (!isPairOf(difference, change, pairs)) continue;
      for (const std::string& line : decodedDifferenceLines(difference)) lines_.addNote("# " + line);
    }
  }

 private:
  static std::size_t columnOf(std::string_view a, std::string_view b) {
    return firstDifferenceColumn(bodyOf(a), bodyOf(b));
  }

  Shown cutIfLong(std::string_view line, std::size_t column) const {
    if (longLine_ == 0 || !text::hasMoreCharactersThan(bodyOf(line), longLine_)) return Shown{};
    return Shown{true, column};
  }

  const std::vector<std::string_view>& a_;
  const std::vector<std::string_view>& b_;
  DiffLines& lines_;
  std::size_t longLine_;
  const std::vector<DecodedDifference>& decoded_;
};

std::string diffText(std::string_view expected, std::string_view actual, const std::string& expectedLabel,
                     const std::string& actualLabel, std::size_t context, std::size_t maxLines,
                     std::size_t longLine, const std::vector<DecodedDifference>& decoded) {
  std::string out = "--- " + expectedLabel + "\n+++ " + actualLabel + "\n";
  const std::vector<std::string_view> a = splitLines(expected);
  const std::vector<std::string_view> b = splitLines(actual);
  const std::vector<ChangedRun> changes = changedRuns(a, b, context);
  DiffLines lines(out, maxLines);
  HunkWriter hunk(a, b, lines, longLine, decoded);
  for (std::size_t first = 0; first < changes.size();) {
    // A hunk takes the following changes while the unchanged lines between
    // two of them fit in the context after one and before the next.
    std::size_t last = first;
    while (last + 1 < changes.size() && changes[last + 1].a0 - changes[last].a1 <= 2 * context) ++last;
    const std::size_t before = std::min(context, changes[first].a0);
    const std::size_t after = std::min(context, a.size() - changes[last].a1);
    lines.addHunkHeader(changes[first].a0 - before, changes[last].a1 + after, changes[first].b0 - before,
                        changes[last].b1 + after);
    std::size_t i = changes[first].a0 - before;
    for (std::size_t k = first; k <= last; ++k) {
      for (; i < changes[k].a0; ++i) hunk.unchanged(i);
      hunk.change(changes[k]);
      i = changes[k].a1;
    }
    for (; i < changes[last].a1 + after; ++i) hunk.unchanged(i);
    first = last + 1;
  }
  if (lines.omitted() > 0) out += "... (" + std::to_string(lines.omitted()) + " more lines)\n";
  return out;
}

}  // namespace

std::size_t firstDifferenceLine(std::string_view expected, std::string_view actual) {
  const auto where = std::mismatch(expected.begin(), expected.end(), actual.begin(), actual.end()).first;
  return 1 + static_cast<std::size_t>(std::count(expected.begin(), where, '\n'));
}

std::string unifiedDiff(std::string_view expected, std::string_view actual, const std::string& expectedLabel,
                        const std::string& actualLabel, std::size_t context, std::size_t maxLines) {
  return diffText(expected, actual, expectedLabel, actualLabel, context, maxLines, 0, {});
}

std::string readableDiff(std::string_view expected, std::string_view actual, const std::string& expectedLabel,
                         const std::string& actualLabel, const std::vector<DecodedDifference>& decoded) {
  return diffText(expected, actual, expectedLabel, actualLabel, 3, 40, kLongLine, decoded);
}

}  // namespace golden
