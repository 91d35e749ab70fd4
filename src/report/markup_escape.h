// The one pass that writes any bytes into a markup document (XML, HTML):
// runs of plain bytes are copied whole, and every other byte or sequence
// goes to a policy that says what it becomes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "text/byte_runs.h"
#include "text/utf8.h"

namespace report::detail {

/// Length of the leading run of [p, end) that is copied as it is: printable
/// ASCII other than & < > " ' and DEL.
inline std::size_t plainMarkupRun(const char* p, const char* end) {
  using text::wordHasBelow;
  using text::wordHasByte;
  return text::runLength(
      p, end,
      [](std::uint64_t w) {
        return ((w & text::kHighBits) | wordHasBelow(w, 0x20) | wordHasByte(w, '&') | wordHasByte(w, '<') |
                wordHasByte(w, '>') | wordHasByte(w, '"') | wordHasByte(w, '\'') | wordHasByte(w, 0x7F)) != 0;
      },
      [](unsigned char c) {
        return c < 0x20 || c >= 0x7F || c == '&' || c == '<' || c == '>' || c == '"' || c == '\'';
      });
}

/// Appends `text` to `out` through `policy`, which provides
///   void ascii(std::string& out, unsigned char c);   // & < > " ' DEL and controls
///   void sequence(std::string& out, std::string_view s);  // a well-formed multi-byte character
/// Every byte that starts no well-formed UTF-8 sequence becomes U+FFFD.
template <typename Policy>
void appendEscaped(std::string& out, std::string_view text, const Policy& policy) {
  const char* p = text.data();
  const char* end = p + text.size();
  while (p < end) {
    const std::size_t run = plainMarkupRun(p, end);
    out.append(p, run);
    p += run;
    if (p == end) break;
    const auto byte = static_cast<unsigned char>(*p);
    if (byte < 0x80) {
      policy.ascii(out, byte);
      ++p;
      continue;
    }
    const std::size_t length =
        text::wellFormedLength(reinterpret_cast<const unsigned char*>(p), static_cast<std::size_t>(end - p));
    if (length == 0) {
      out += text::kReplacement;
      ++p;
    } else {
      policy.sequence(out, std::string_view(p, length));
      p += length;
    }
  }
}

}  // namespace report::detail
