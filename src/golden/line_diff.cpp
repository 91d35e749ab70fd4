#include "golden/line_diff.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <span>
#include <unordered_map>
#include <utility>

namespace golden {

std::vector<std::string_view> splitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  const char* p = text.data();
  const char* end = p + text.size();
  while (p < end) {
    const void* feed = std::memchr(p, '\n', static_cast<std::size_t>(end - p));
    const char* next = feed ? static_cast<const char*>(feed) + 1 : end;
    lines.emplace_back(p, static_cast<std::size_t>(next - p));
    p = next;
  }
  return lines;
}

std::vector<ChangedRun> changedRuns(const std::vector<std::string_view>& expected,
                                    const std::vector<std::string_view>& actual, std::size_t reach) {
  const detail::LineChanges flags = detail::diffLines(expected, actual, reach);
  std::vector<ChangedRun> changes;
  const std::size_t n = flags.expected.size();
  const std::size_t m = flags.actual.size();
  std::size_t i = 0;
  std::size_t j = 0;
  while (i < n || j < m) {
    if ((i < n && flags.expected[i]) || (j < m && flags.actual[j])) {
      ChangedRun change{i, i, j, j};
      while (i < n && flags.expected[i]) ++i;
      while (j < m && flags.actual[j]) ++j;
      change.a1 = i;
      change.b1 = j;
      changes.push_back(change);
    } else {
      ++i, ++j;
    }
  }
  return changes;
}

}  // namespace golden

namespace golden::detail {
namespace {

using Index = std::ptrdiff_t;

/// Both texts with every line replaced by the number of its content: equal
/// lines get equal numbers, in either text.
struct NumberedLines {
  std::vector<Index> expected;
  std::vector<Index> actual;
  Index distinct = 0;
};

NumberedLines numberLines(const std::vector<std::string_view>& expected, const std::vector<std::string_view>& actual) {
  NumberedLines numbered;
  std::unordered_map<std::string_view, Index> numbers;
  numbers.reserve(expected.size() + actual.size());
  auto numberOf = [&](std::string_view line) {
    const auto [it, added] = numbers.try_emplace(line, numbered.distinct);
    if (added) ++numbered.distinct;
    return it->second;
  };
  numbered.expected.reserve(expected.size());
  for (std::string_view line : expected) numbered.expected.push_back(numberOf(line));
  numbered.actual.reserve(actual.size());
  for (std::string_view line : actual) numbered.actual.push_back(numberOf(line));
  return numbered;
}

/// The lines of one text that have a counterpart in the other: their numbers
/// and where each stands among the lines searched.
struct Candidates {
  std::vector<Index> numbers;
  std::vector<Index> positions;
};

/// Flags every line of `lines` whose content never occurs in `other` (no edit
/// script can pair it) and returns the others, the only ones worth searching.
Candidates keepMatchable(std::span<const Index> lines, std::span<const Index> other, Index distinct, char* changed) {
  std::vector<char> occurs(static_cast<std::size_t>(distinct), 0);
  for (Index number : other) occurs[static_cast<std::size_t>(number)] = 1;
  Candidates kept;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (occurs[static_cast<std::size_t>(lines[i])]) {
      kept.numbers.push_back(lines[i]);
      kept.positions.push_back(static_cast<Index>(i));
    } else {
      changed[i] = 1;
    }
  }
  return kept;
}

/// Myers' search for a shortest edit script between a[0, n) and b[0, m), by
/// halving: the middle of an optimal path splits each range in two, until
/// one side of a range is empty and all of the other side changes.
class EditSearch {
 public:
  EditSearch(const std::vector<Index>& a, const std::vector<Index>& b)
      : a_(a.data()), b_(b.data()), changedA_(a.size(), 0), changedB_(b.size(), 0) {
    const Index n = static_cast<Index>(a.size());
    const Index m = static_cast<Index>(b.size());
    // Diagonals k = x - y run from -m to n, with one more on each side as a
    // sentinel.
    offset_ = m + 1;
    forward_.assign(static_cast<std::size_t>(n + m + 3), 0);
    backward_.assign(static_cast<std::size_t>(n + m + 3), 0);
    costLimit_ = std::max<Index>(4096, static_cast<Index>(2 * std::sqrt(static_cast<double>(n + m))));
    run(n, m);
  }

  std::vector<char>& changedA() { return changedA_; }
  std::vector<char>& changedB() { return changedB_; }

 private:
  struct Range {
    Index xoff, xlim, yoff, ylim;
  };
  struct Point {
    Index x, y;
  };

  void run(Index n, Index m) {
    // The halves are independent, so a work list serves in place of
    // recursion, whatever the depth.
    std::vector<Range> pending{{0, n, 0, m}};
    while (!pending.empty()) {
      Range r = pending.back();
      pending.pop_back();
      while (r.xoff < r.xlim && r.yoff < r.ylim && a_[r.xoff] == b_[r.yoff]) ++r.xoff, ++r.yoff;
      while (r.xoff < r.xlim && r.yoff < r.ylim && a_[r.xlim - 1] == b_[r.ylim - 1]) --r.xlim, --r.ylim;
      if (r.xoff == r.xlim) {
        std::fill(changedB_.begin() + r.yoff, changedB_.begin() + r.ylim, 1);
      } else if (r.yoff == r.ylim) {
        std::fill(changedA_.begin() + r.xoff, changedA_.begin() + r.xlim, 1);
      } else {
        const Point middle = split(r);
        pending.push_back({r.xoff, middle.x, r.yoff, middle.y});
        pending.push_back({middle.x, r.xlim, middle.y, r.ylim});
      }
    }
  }

  /// A point on an optimal path through `r` (or, past the cost limit, on a
  /// good one), strictly between its corners. Searches from both corners at
  /// once, one edit at a time, keeping on every diagonal the furthest point
  /// reached, until the two searches meet. REQUIRES: both sides of `r` are
  /// non-empty and their first lines, and their last lines, differ.
  Point split(const Range& r) {
    Index* fd = forward_.data() + offset_;
    Index* bd = backward_.data() + offset_;
    const Index dmin = r.xoff - r.ylim;
    const Index dmax = r.xlim - r.yoff;
    const Index fmid = r.xoff - r.yoff;
    const Index bmid = r.xlim - r.ylim;
    const bool odd = ((fmid - bmid) & 1) != 0;
    Index fmin = fmid, fmax = fmid, bmin = bmid, bmax = bmid;
    fd[fmid] = r.xoff;
    bd[bmid] = r.xlim;
    constexpr Index kFar = std::numeric_limits<Index>::max();
    for (Index cost = 1;; ++cost) {
      // One more edit from the start: each diagonal takes the further of its
      // neighbours' points, then follows equal lines.
      if (fmin > dmin)
        fd[--fmin - 1] = -1;
      else
        ++fmin;
      if (fmax < dmax)
        fd[++fmax + 1] = -1;
      else
        --fmax;
      for (Index d = fmax; d >= fmin; d -= 2) {
        const Index low = fd[d - 1];
        const Index high = fd[d + 1];
        Index x = low >= high ? low + 1 : high;
        Index y = x - d;
        while (x < r.xlim && y < r.ylim && a_[x] == b_[y]) ++x, ++y;
        fd[d] = x;
        if (odd && bmin <= d && d <= bmax && bd[d] <= x) return {x, y};
      }
      // One more edit from the end.
      if (bmin > dmin)
        bd[--bmin - 1] = kFar;
      else
        ++bmin;
      if (bmax < dmax)
        bd[++bmax + 1] = kFar;
      else
        --bmax;
      for (Index d = bmax; d >= bmin; d -= 2) {
        const Index low = bd[d - 1];
        const Index high = bd[d + 1];
        Index x = low < high ? low : high - 1;
        Index y = x - d;
        while (x > r.xoff && y > r.yoff && a_[x - 1] == b_[y - 1]) --x, --y;
        bd[d] = x;
        if (!odd && fmin <= d && d <= fmax && x <= fd[d]) return {x, y};
      }
      if (cost >= costLimit_) return furthestPoint(r, fmin, fmax, bmin, bmax);
    }
  }

  /// The point that either search has carried furthest from its corner.
  Point furthestPoint(const Range& r, Index fmin, Index fmax, Index bmin, Index bmax) const {
    const Index* fd = forward_.data() + offset_;
    const Index* bd = backward_.data() + offset_;
    Point forward{-1, -1};
    for (Index d = fmax; d >= fmin; d -= 2) {
      Index x = std::min(fd[d], r.xlim);
      Index y = x - d;
      if (y > r.ylim) x = r.ylim + d, y = r.ylim;
      if (x + y > forward.x + forward.y) forward = {x, y};
    }
    Point backward{kNone, kNone};
    for (Index d = bmax; d >= bmin; d -= 2) {
      Index x = std::max(bd[d], r.xoff);
      Index y = x - d;
      if (y < r.yoff) x = r.yoff + d, y = r.yoff;
      if (backward.x == kNone || x + y < backward.x + backward.y) backward = {x, y};
    }
    const Index forwardGain = forward.x + forward.y - (r.xoff + r.yoff);
    const Index backwardGain = r.xlim + r.ylim - (backward.x + backward.y);
    return forwardGain >= backwardGain ? forward : backward;
  }

  static constexpr Index kNone = -1;

  const Index* a_;
  const Index* b_;
  std::vector<char> changedA_;
  std::vector<char> changedB_;
  std::vector<Index> forward_;   // furthest x reached from the start, by diagonal
  std::vector<Index> backward_;  // furthest x reached from the end, by diagonal
  Index offset_ = 0;             // index of diagonal 0 in both
  Index costLimit_ = 0;
};

/// Slides each run of changed lines of one text over the identical lines
/// around it: first back, to join an earlier run; then forward, to join a
/// later one (or, when none, as far as it goes); and back again to stand
/// level with a run of changes in the other text when it passed one. The
/// edit script stays as short, and a change reads as one block.
/// The flags just before and just after `lines`, in both texts, are zero.
void slideRuns(std::span<const Index> lines, char* changed, const char* otherChanged) {
  const Index count = static_cast<Index>(lines.size());
  Index i = 0;  // position in this text
  Index j = 0;  // the matching position in the other text
  for (;;) {
    while (i < count && !changed[i]) {
      while (otherChanged[j]) ++j;
      ++i, ++j;
    }
    if (i == count) return;
    Index start = i;
    while (changed[++i]) {
    }
    while (otherChanged[j]) ++j;
    Index level;  // where the run's end stands level with a change in the other text; `count` for nowhere
    Index length;
    do {
      length = i - start;
      while (start > 0 && lines[start - 1] == lines[i - 1]) {
        changed[--start] = 1;
        changed[--i] = 0;
        while (changed[start - 1]) --start;
        while (otherChanged[--j]) {
        }
      }
      level = otherChanged[j - 1] ? i : count;
      while (i != count && lines[start] == lines[i]) {
        changed[start++] = 0;
        changed[i++] = 1;
        while (changed[i]) ++i;
        while (otherChanged[++j]) level = i;
      }
    } while (length != i - start);
    while (level < i) {
      changed[--start] = 1;
      changed[--i] = 0;
      while (otherChanged[--j]) {
      }
    }
  }
}

/// The lines that the search and the slides work on: all but those of the
/// lines identical at the start, and at the end, of both texts that lie
/// further than `reach` from the lines in between, as `diff` sets them.
struct Window {
  Index first;     // lines left out at the start
  Index trailing;  // lines left out at the end
};

Window windowOf(const std::vector<Index>& a, const std::vector<Index>& b, Index reach) {
  const Index n = static_cast<Index>(a.size());
  const Index m = static_cast<Index>(b.size());
  Index prefix = 0;
  while (prefix < n && prefix < m && a[prefix] == b[prefix]) ++prefix;
  const Index first = prefix - std::min(prefix, reach);
  Index suffix = 0;
  while (suffix < n - first && suffix < m - first && a[n - 1 - suffix] == b[m - 1 - suffix]) ++suffix;
  return {first, suffix - std::min(suffix, reach)};
}

}  // namespace

LineChanges diffLines(const std::vector<std::string_view>& expected, const std::vector<std::string_view>& actual,
                      std::size_t reach) {
  const NumberedLines numbered = numberLines(expected, actual);
  const Window window = windowOf(numbered.expected, numbered.actual, static_cast<Index>(reach));
  const std::span<const Index> a =
      std::span<const Index>(numbered.expected).subspan(window.first, expected.size() - window.first - window.trailing);
  const std::span<const Index> b =
      std::span<const Index>(numbered.actual).subspan(window.first, actual.size() - window.first - window.trailing);
  // Flags with a zero on either side of the window, for the slides.
  LineChanges changes;
  changes.expected.assign(expected.size() + 2, 0);
  changes.actual.assign(actual.size() + 2, 0);
  char* flagsA = changes.expected.data() + 1 + window.first;
  char* flagsB = changes.actual.data() + 1 + window.first;
  {
    const Candidates keptA = keepMatchable(a, b, numbered.distinct, flagsA);
    const Candidates keptB = keepMatchable(b, a, numbered.distinct, flagsB);
    EditSearch search(keptA.numbers, keptB.numbers);
    for (std::size_t k = 0; k < keptA.positions.size(); ++k)
      if (search.changedA()[k]) flagsA[keptA.positions[k]] = 1;
    for (std::size_t k = 0; k < keptB.positions.size(); ++k)
      if (search.changedB()[k]) flagsB[keptB.positions[k]] = 1;
  }
  slideRuns(a, flagsA, flagsB);
  slideRuns(b, flagsB, flagsA);
  changes.expected.pop_back();
  changes.expected.erase(changes.expected.begin());
  changes.actual.pop_back();
  changes.actual.erase(changes.actual.begin());
  return changes;
}

}  // namespace golden::detail
