// Bulk scanning of the byte runs of JSON text: the tokenizer and the string
// decoder skip or copy long runs of ordinary string bytes at a time (see
// text/byte_runs.h) and stop only at the bytes that need attention.
#pragma once

#include <cstddef>
#include <cstdint>

#include "text/byte_runs.h"

namespace json::detail {

using text::kHighBits;
using text::runLength;
using text::wordHasBelow;
using text::wordHasByte;
#if TESTAR_TEXT_SSE2
using text::runLength16;

/// Bit per byte of `v`: a quote, a backslash or a control character.
inline unsigned quoteBackslashOrControl16(__m128i v) {
  const __m128i quote = _mm_cmpeq_epi8(v, _mm_set1_epi8('"'));
  const __m128i backslash = _mm_cmpeq_epi8(v, _mm_set1_epi8('\\'));
  const __m128i control = _mm_cmpeq_epi8(_mm_max_epu8(v, _mm_set1_epi8(0x1F)), _mm_set1_epi8(0x1F));
  return static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(quote, backslash), control)));
}
#endif

/// Bytes inside a JSON string that the tokenizer passes over: all but the
/// quote, the backslash and the control characters.
inline std::size_t stringContentRun(const char* p, const char* end) {
  auto wordStops = [](std::uint64_t w) {
    return (wordHasByte(w, '"') | wordHasByte(w, '\\') | wordHasBelow(w, 0x20)) != 0;
  };
  auto byteStops = [](unsigned char c) { return c == '"' || c == '\\' || c < 0x20; };
#if TESTAR_TEXT_SSE2
  return runLength16(p, end, quoteBackslashOrControl16, wordStops, byteStops);
#else
  return runLength(p, end, wordStops, byteStops);
#endif
}

/// stringContentRun that also notes, in `sawNonAscii`, whether it passed over
/// a byte of 0x80 or above (a string without any is copied as it is).
inline std::size_t stringContentRun(const char* p, const char* end, bool& sawNonAscii) {
  const std::size_t run = stringContentRun(p, end);
  if (!sawNonAscii) {
#if TESTAR_TEXT_SSE2
    const char* q = p;
    const char* const runEnd = p + run;
    __m128i high = _mm_setzero_si128();
    for (; runEnd - q >= 16; q += 16) high = _mm_or_si128(high, _mm_loadu_si128(reinterpret_cast<const __m128i*>(q)));
    bool any = _mm_movemask_epi8(high) != 0;
    for (; !any && q < runEnd; ++q) any = static_cast<unsigned char>(*q) >= 0x80;
    sawNonAscii = any;
#else
    for (const char* q = p; q < p + run; ++q) {
      if (static_cast<unsigned char>(*q) >= 0x80) {
        sawNonAscii = true;
        break;
      }
    }
#endif
  }
  return run;
}

/// Bytes of a validated string body that the decoder copies unchanged:
/// printable ASCII other than the backslash.
inline std::size_t plainAsciiRun(const char* p, const char* end) {
  auto wordStops = [](std::uint64_t w) {
    return ((w & kHighBits) | wordHasByte(w, '"') | wordHasByte(w, '\\') | wordHasBelow(w, 0x20)) != 0;
  };
  auto byteStops = [](unsigned char c) { return c == '"' || c == '\\' || c < 0x20 || c >= 0x80; };
#if TESTAR_TEXT_SSE2
  return runLength16(
      p, end,
      [](__m128i v) { return quoteBackslashOrControl16(v) | static_cast<unsigned>(_mm_movemask_epi8(v)); },
      wordStops, byteStops);
#else
  return runLength(p, end, wordStops, byteStops);
#endif
}

}  // namespace json::detail
