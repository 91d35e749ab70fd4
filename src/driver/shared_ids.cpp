#include "driver/shared_ids.h"

#include <algorithm>
#include <cstddef>
#include <string_view>
#include <utility>

#include "text/utf8.h"

namespace driver {
namespace {

/// The lower-case letter of `c` in the Latin (ASCII, Latin-1, Latin
/// Extended-A), Greek and Cyrillic alphabets, which is where ids in letters
/// that Windows file names match without regard to case come from; any other
/// character is its own.
char32_t lowerLetter(char32_t c) {
  if (c >= U'A' && c <= U'Z') return c + 0x20;
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 0x20;  // À..Þ, not ×
  if ((c >= 0x100 && c <= 0x12F) || (c >= 0x132 && c <= 0x137) || (c >= 0x14A && c <= 0x177)) {
    return c | 1;  // even upper, odd lower
  }
  if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) return (c & 1) ? c + 1 : c;  // odd upper
  if (c == 0x178) return 0xFF;                                                                // Ÿ
  if (c >= 0x391 && c <= 0x3AB && c != 0x3A2) return c + 0x20;                                // Greek
  if (c >= 0x410 && c <= 0x42F) return c + 0x20;                                              // Cyrillic
  if (c >= 0x400 && c <= 0x40F) return c + 0x50;
  return c;
}

/// The next character of `text` at `i`, its letters in lower case (see
/// lowerLetter), moving `i` past it; a byte that is not UTF-8 stands for
/// itself (above every character, so that it never equals one).
char32_t nextFolded(std::string_view text, std::size_t& i) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data()) + i;
  const std::size_t length = text::wellFormedLength(bytes, text.size() - i);
  if (length == 0) {
    ++i;
    return 0x110000 + bytes[0];
  }
  i += length;
  return lowerLetter(text::codePointOf(bytes, length));
}

/// Orders texts as if their letters were all in lower case; 0 when they
/// differ at most in letter case.
int compareFolded(std::string_view a, std::string_view b) {
  std::size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    const char32_t x = nextFolded(a, i), y = nextFolded(b, j);
    if (x != y) return x < y ? -1 : 1;
  }
  if (i < a.size()) return 1;
  return j < b.size() ? -1 : 0;
}

}  // namespace

SharedIds findSharedIds(const std::vector<TestMessage>& tests, const std::string& cataloguePath,
                        bool namesIgnoreCase) {
  SharedIds shared;
  shared.rewrittenLater.assign(tests.size(), false);
  // The tests in the order of their ids, letter case aside, then of the ids
  // themselves, then of the catalogue: only indexes are held, however large
  // the catalogue.
  std::vector<std::size_t> order(tests.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(), [&](std::size_t x, std::size_t y) {
    if (int c = compareFolded(tests[x].ID, tests[y].ID); c != 0) return c < 0;
    if (int c = tests[x].ID.compare(tests[y].ID); c != 0) return c < 0;
    return x < y;
  });

  struct Spelling {
    std::size_t first, count;  ///< Where it first appears, how often.
  };
  struct Ordered {
    std::size_t first, second;
    std::string text;
    bool operator<(const Ordered& other) const {
      return first != other.first ? first < other.first : second < other.second;
    }
  };
  std::vector<Ordered> repeated, caseOnly;
  /// Marks every test of order[begin, end) but the last in the catalogue.
  auto markAllButLast = [&](std::size_t begin, std::size_t end) {
    std::size_t last = order[begin];
    for (std::size_t k = begin; k < end; ++k) last = std::max(last, order[k]);
    for (std::size_t k = begin; k < end; ++k) shared.rewrittenLater[order[k]] = order[k] != last;
  };
  for (std::size_t group = 0; group < order.size();) {
    std::size_t groupEnd = group + 1;
    while (groupEnd < order.size() && compareFolded(tests[order[group]].ID, tests[order[groupEnd]].ID) == 0) {
      ++groupEnd;
    }
    std::vector<Spelling> spellings;
    for (std::size_t k = group; k < groupEnd;) {
      std::size_t end = k + 1;
      while (end < groupEnd && tests[order[end]].ID == tests[order[k]].ID) ++end;
      spellings.push_back({order[k], end - k});
      if (end - k > 1) {
        repeated.push_back({order[k], 0,
                            "Warning: the id " + tests[order[k]].ID + " appears " + std::to_string(end - k) +
                                " times in " + cataloguePath + "; its files are written by each in turn"});
      }
      if (!namesIgnoreCase) markAllButLast(k, end);
      k = end;
    }
    if (namesIgnoreCase) markAllButLast(group, groupEnd);
    std::sort(spellings.begin(), spellings.end(),
              [](const Spelling& x, const Spelling& y) { return x.first < y.first; });
    for (std::size_t k = 1; k < spellings.size(); ++k) {
      caseOnly.push_back({spellings[0].first, spellings[k].first,
                          "Warning: the ids " + tests[spellings[0].first].ID + " and " +
                              tests[spellings[k].first].ID +
                              " differ only in letter case; on Windows they share their files"});
    }
    group = groupEnd;
  }
  std::sort(repeated.begin(), repeated.end());
  std::sort(caseOnly.begin(), caseOnly.end());
  for (auto* list : {&repeated, &caseOnly}) {
    for (Ordered& warning : *list) shared.warnings.push_back(std::move(warning.text));
  }
  return shared;
}

}  // namespace driver
