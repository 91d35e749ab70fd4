/*
 * Decodes base64 text to bytes in one pass, looking up each input byte in a 256-entry table built
 * at compile time. decodeBase64 takes whole groups of four in a fast loop and goes byte by byte
 * around line breaks, pads and errors, returning to the fast loop once a group is complete. Line
 * breaks are skipped wherever they stand. Other bytes outside the alphabet, and misplaced or
 * missing pads, end the decoding with the position of the trouble.
 */
#include "requests/base64.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace requests {
namespace {

// Table codes beyond the 64 sextet values.
constexpr std::uint8_t kLineBreak = 0xFD;
constexpr std::uint8_t kPad = 0xFE;
constexpr std::uint8_t kIllegal = 0xFF;

constexpr std::array<std::uint8_t, 256> makeDecodeTable() {
  std::array<std::uint8_t, 256> table{};
  // Bytes not set below stay illegal, spaces and tabs among them.
  for (auto& code : table) code = kIllegal;
  constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  for (std::uint8_t value = 0; value < 64; ++value)
    table[static_cast<unsigned char>(kAlphabet[value])] = value;
  table['\r'] = kLineBreak;
  table['\n'] = kLineBreak;
  table['='] = kPad;
  return table;
}

constexpr std::array<std::uint8_t, 256> kDecode = makeDecodeTable();

// The position counts from 0 in the text as given, line breaks included; it equals the text's size
// when the text ends too early.
common::Error illegalAt(std::size_t position) {
  return common::Error{"illegal base64 data at input byte " + std::to_string(position)};
}

std::size_t skipLineBreaks(const unsigned char* in, std::size_t i, std::size_t size) {
  while (i < size && kDecode[in[i]] == kLineBreak) ++i;
  return i;
}

}  // namespace

common::Result<std::string> decodeBase64(std::string_view text) {
  const auto* in = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t size = text.size();

  // Every decoded group of three bytes uses four bytes of the text, pads
  // included, so this bound is never exceeded.
  std::string out;
  out.resize(size / 4 * 3);
  auto* dst = reinterpret_cast<unsigned char*>(out.data());
  auto finish = [&]() {
    // Line breaks and pads use input without giving bytes, so the buffer is cut to what was
    // written.
    out.resize(static_cast<std::size_t>(dst - reinterpret_cast<unsigned char*>(out.data())));
  };

  std::uint32_t bits = 0;  // sextets of the group in progress
  int count = 0;           // how many of them
  std::size_t i = 0;
  while (true) {
    if (count == 0) {
      // Whole groups of four alphabet characters: the bulk of any signature.
      while (i + 4 <= size) {
        const std::uint32_t a = kDecode[in[i]], b = kDecode[in[i + 1]];
        const std::uint32_t c = kDecode[in[i + 2]], d = kDecode[in[i + 3]];
        // Sextets are below 64 and the special codes are not, so one comparison of the OR finds a
        // special code among the four. "TWFu" gives 19, 22, 5 and 46, which make 0x4D616E, "Man".
        if ((a | b | c | d) >= 64) break;
        const std::uint32_t group = a << 18 | b << 12 | c << 6 | d;
        dst[0] = static_cast<unsigned char>(group >> 16);
        dst[1] = static_cast<unsigned char>(group >> 8);
        dst[2] = static_cast<unsigned char>(group);
        dst += 3;
        i += 4;
      }
    }
    if (i >= size) break;

    const std::uint8_t code = kDecode[in[i]];
    if (code < 64) {
      // `bits` and `count` outlive a line break, so a group may be split across lines.
      bits = bits << 6 | code;
      if (++count == 4) {
        dst[0] = static_cast<unsigned char>(bits >> 16);
        dst[1] = static_cast<unsigned char>(bits >> 8);
        dst[2] = static_cast<unsigned char>(bits);
        dst += 3;
        bits = 0;
        count = 0;
      }
      ++i;
      continue;
    }
    if (code == kLineBreak) {
      ++i;
      continue;
    }
    // Only a pad or an illegal byte gets here. A pad needs at least two sextets before it, as one
    // holds just 6 bits, less than a byte.
    if (code == kIllegal || count < 2) return illegalAt(i);

    // A pad ends the text: "xx==" or "xxx=", then line breaks only.
    ++i;
    if (count == 2) {
      i = skipLineBreaks(in, i, size);
      // After two sextets a second pad is due; "TQ=" fails at byte 3, its end.
      if (i == size || in[i] != '=') return illegalAt(i);
      ++i;
      *dst++ = static_cast<unsigned char>(bits >> 4);
    } else {
      *dst++ = static_cast<unsigned char>(bits >> 10);
      *dst++ = static_cast<unsigned char>(bits >> 2);
    }
    i = skipLineBreaks(in, i, size);
    if (i != size) return illegalAt(i);
    finish();
    return out;
  }
  // A group left open without pads is refused: "TWE" fails at byte 3.
  if (count != 0) return illegalAt(size);
  finish();
  return out;
}

}  // namespace requests
