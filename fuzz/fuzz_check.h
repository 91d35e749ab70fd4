// What the fuzz targets share: a property check that stops the run with a
// message libFuzzer reports as a crash, and an independent UTF-8 check.
#pragma once

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace fuzzing {

/// Prints `what` (and the two texts compared, when given) and aborts, so
/// that libFuzzer keeps the input as a crash.
[[noreturn]] inline void fail(const char* what, std::string_view left = {}, std::string_view right = {}) {
  std::fprintf(stderr, "fuzz property failed: %s\n", what);
  if (!left.empty() || !right.empty()) {
    std::fprintf(stderr, "  first:  [%.*s]\n  second: [%.*s]\n", static_cast<int>(left.size()), left.data(),
                 static_cast<int>(right.size()), right.data());
  }
  std::abort();
}

inline void check(bool holds, const char* what) {
  if (!holds) fail(what);
}

/// Stops the run unless `left` and `right` are the same bytes.
inline void checkSame(std::string_view left, std::string_view right, const char* what) {
  if (left != right) fail(what, left, right);
}

/// True when `text` is well-formed UTF-8 (shortest forms, no surrogates,
/// nothing above U+10FFFF). Written apart from the reader's own decoder.
inline bool isValidUtf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char c = byte(i);
    std::size_t length = 0;
    unsigned int code = 0;
    unsigned int minimum = 0;
    if (c < 0x80) {
      ++i;
      continue;
    } else if ((c & 0xE0) == 0xC0) {
      length = 2, code = c & 0x1F, minimum = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
      length = 3, code = c & 0x0F, minimum = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
      length = 4, code = c & 0x07, minimum = 0x10000;
    } else {
      return false;
    }
    if (i + length > text.size()) return false;
    for (std::size_t k = 1; k < length; ++k) {
      if ((byte(i + k) & 0xC0) != 0x80) return false;
      code = code << 6 | (byte(i + k) & 0x3F);
    }
    if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
    i += length;
  }
  return true;
}

}  // namespace fuzzing
