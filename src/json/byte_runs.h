// Bulk scanning of byte runs: the readers and writers copy or skip long runs
// of ordinary bytes eight at a time and stop only at the bytes that need
// attention.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define TESTAR_JSON_SSE2 1
#endif

namespace json::detail {

inline constexpr std::uint64_t kLowBits = 0x0101010101010101ULL;
inline constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;

inline std::uint64_t loadWord(const char* p) {
  std::uint64_t word;
  std::memcpy(&word, p, sizeof word);
  return word;
}

/// Non-zero when some byte of `word` equals `byte`.
constexpr std::uint64_t wordHasByte(std::uint64_t word, unsigned char byte) {
  const std::uint64_t x = word ^ (kLowBits * byte);
  return (x - kLowBits) & ~x & kHighBits;
}

/// Non-zero when some byte of `word` is below `limit`. REQUIRES: limit <= 0x80.
constexpr std::uint64_t wordHasBelow(std::uint64_t word, unsigned char limit) {
  return (word - kLowBits * limit) & ~word & kHighBits;
}

/// Length of the leading run of [p, end) in which no byte stops the scan:
/// `wordStops(word)` tells whether any of eight bytes does, `byteStops(byte)`
/// whether one does.
template <typename WordStops, typename ByteStops>
std::size_t runLength(const char* p, const char* end, WordStops wordStops, ByteStops byteStops) {
  const char* q = p;
  while (end - q >= 8 && !wordStops(loadWord(q))) q += 8;
  while (q < end && !byteStops(static_cast<unsigned char>(*q))) ++q;
  return static_cast<std::size_t>(q - p);
}

#if TESTAR_JSON_SSE2
/// Sixteen bytes at a time while `stops16` (a mask with one bit per byte that
/// stops the scan) finds none, then runLength for the rest.
template <typename Stops16, typename WordStops, typename ByteStops>
std::size_t runLength16(const char* p, const char* end, Stops16 stops16, WordStops wordStops,
                        ByteStops byteStops) {
  const char* q = p;
  while (end - q >= 16) {
    const unsigned mask = stops16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(q)));
    if (mask != 0) return static_cast<std::size_t>(q - p) + static_cast<std::size_t>(std::countr_zero(mask));
    q += 16;
  }
  return static_cast<std::size_t>(q - p) + runLength(q, end, wordStops, byteStops);
}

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
#if TESTAR_JSON_SSE2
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
#if TESTAR_JSON_SSE2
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
#if TESTAR_JSON_SSE2
  return runLength16(
      p, end,
      [](__m128i v) { return quoteBackslashOrControl16(v) | static_cast<unsigned>(_mm_movemask_epi8(v)); },
      wordStops, byteStops);
#else
  return runLength(p, end, wordStops, byteStops);
#endif
}

}  // namespace json::detail
