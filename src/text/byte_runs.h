// Bulk scanning of byte runs: readers, writers and escapers copy or skip long
// runs of ordinary bytes eight (or sixteen) at a time and stop only at the
// bytes that need attention, which a predicate of their own names.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define TESTAR_TEXT_SSE2 1
#endif

namespace text {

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

#if TESTAR_TEXT_SSE2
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
#endif

}  // namespace text
