/*
 * Alternates between copying a run of ASCII in bulk and judging the one sequence or bad byte that
 * ended it, until the input is used up.
 */
#include "text/byte_runs.h"
#include "text/utf8.h"

namespace text {

void appendValidUtf8(std::string& out, std::string_view bytes) {
  out.reserve(out.size() + bytes.size());
  const char* p = bytes.data();
  const char* const end = p + bytes.size();
  while (p < end) {
    const std::size_t ascii = runLength(
        p, end, [](std::uint64_t word) { return (word & kHighBits) != 0; },
        [](unsigned char byte) { return byte >= 0x80; });
    out.append(p, ascii);
    p += ascii;
    if (p == end) break;
    const std::size_t length =
        wellFormedLength(reinterpret_cast<const unsigned char*>(p), static_cast<std::size_t>(end - p));
    if (length == 0) {
      out += kReplacement;
      // Only one byte is passed over, so a sound sequence right after a bad byte is kept.
      ++p;
    } else {
      out.append(p, length);
      p += length;
    }
  }
}

}  // namespace text
