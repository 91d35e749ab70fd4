// Bulk scanning of byte runs: the readers and writers copy or skip long runs
// of ordinary bytes eight at a time and stop only at the bytes that need
// attention.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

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

/// Bytes inside a JSON string that the tokenizer passes over: all but the
/// quote, the backslash and the control characters.
inline std::size_t stringContentRun(const char* p, const char* end) {
  return runLength(
      p, end,
      [](std::uint64_t w) { return (wordHasByte(w, '"') | wordHasByte(w, '\\') | wordHasBelow(w, 0x20)) != 0; },
      [](unsigned char c) { return c == '"' || c == '\\' || c < 0x20; });
}

/// Bytes of a validated string body that the decoder copies unchanged:
/// printable ASCII other than the backslash.
inline std::size_t plainAsciiRun(const char* p, const char* end) {
  return runLength(
      p, end,
      [](std::uint64_t w) {
        return ((w & kHighBits) | wordHasByte(w, '"') | wordHasByte(w, '\\') | wordHasBelow(w, 0x20)) != 0;
      },
      [](unsigned char c) { return c == '"' || c == '\\' || c < 0x20 || c >= 0x80; });
}

}  // namespace json::detail
