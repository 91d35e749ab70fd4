#include "text/base64.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <memory>
#include <cstddef>
#include <cstdint>

namespace text {
namespace {

// Table codes beyond the 64 sextet values.
constexpr std::uint8_t kLineBreak = 0xFD;
constexpr std::uint8_t kPad = 0xFE;
constexpr std::uint8_t kIllegal = 0xFF;

constexpr std::array<std::uint8_t, 256> makeDecodeTable() {
  std::array<std::uint8_t, 256> table{};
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

// The bulk of a text is whole groups of four alphabet characters. For those,
// four tables give each character's bits already in place in the three bytes
// it contributes to (in memory order, on a little-endian machine), and a bit
// in the fourth byte for a character outside the alphabet: one lookup, one or
// and one test per character.
constexpr std::uint32_t kNotInGroup = 0x01000000;

constexpr std::array<std::uint32_t, 256> makeGroupTable(int place) {
  std::array<std::uint32_t, 256> table{};
  for (std::size_t c = 0; c < 256; ++c) {
    const std::uint32_t v = kDecode[c];
    if (v >= 64) {
      table[c] = kNotInGroup;
    } else if (place == 0) {
      table[c] = v << 2;
    } else if (place == 1) {
      table[c] = (v >> 4) | ((v & 0xF) << 12);
    } else if (place == 2) {
      table[c] = ((v >> 2) << 8) | ((v & 0x3) << 22);
    } else {
      table[c] = v << 16;
    }
  }
  return table;
}

constexpr std::array<std::uint32_t, 256> kGroup0 = makeGroupTable(0);
constexpr std::array<std::uint32_t, 256> kGroup1 = makeGroupTable(1);
constexpr std::array<std::uint32_t, 256> kGroup2 = makeGroupTable(2);
constexpr std::array<std::uint32_t, 256> kGroup3 = makeGroupTable(3);
constexpr bool kLittleEndian = std::endian::native == std::endian::little;

common::Error illegalAt(std::size_t position) {
  return common::Error{"illegal base64 data at input byte " + std::to_string(position)};
}

std::size_t skipLineBreaks(const unsigned char* in, std::size_t i, std::size_t size) {
  while (i < size && kDecode[in[i]] == kLineBreak) ++i;
  return i;
}


/// The one decoding pass. Decoded bytes go to [buffer, buffer + capacity);
/// whenever fewer than three bytes of room are left, `flush(bytes)` takes
/// what the buffer holds and the buffer starts over (a false return stops the
/// pass). Returns the number of bytes decoded, or the decoding error;
/// `flushFailed` tells a stop by `flush` apart.
template <typename Flush>
common::Result<std::uint64_t> decode(std::string_view text, unsigned char* buffer, std::size_t capacity,
                                     Flush&& flush, bool& flushFailed) {
  const auto* in = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t size = text.size();
  unsigned char* dst = buffer;
  std::uint64_t decoded = 0;
  flushFailed = false;
  // Hands over what the buffer holds when `room` more bytes would not fit.
  auto makeRoom = [&](std::size_t room) {
    if (static_cast<std::size_t>(dst - buffer) + room <= capacity) return true;
    const std::size_t held = static_cast<std::size_t>(dst - buffer);
    decoded += held;
    dst = buffer;
    if (!flush(std::string_view(reinterpret_cast<const char*>(buffer), held))) {
      flushFailed = true;
      return false;
    }
    return true;
  };
  auto finish = [&]() -> common::Result<std::uint64_t> {
    const std::size_t held = static_cast<std::size_t>(dst - buffer);
    if (held > 0 && !flush(std::string_view(reinterpret_cast<const char*>(buffer), held))) {
      flushFailed = true;
      return common::Error{"write failed"};
    }
    return decoded + held;
  };

  std::uint32_t bits = 0;  // sextets of the group in progress
  int count = 0;           // how many of them
  std::size_t i = 0;
  while (true) {
    if (count == 0) {
      // Whole groups of four alphabet characters: the bulk of any signature.
      for (;;) {
        // As many groups as the buffer has room for, without a check each.
        std::size_t groups = std::min((size - std::min(size, i)) / 4,
                                      (capacity - static_cast<std::size_t>(dst - buffer)) / 3);
        if (groups == 0) {
          if (i + 4 > size) break;
          if (!makeRoom(3)) return common::Error{"write failed"};
          continue;
        }
        const std::size_t start = i;
        if constexpr (kLittleEndian) {
          // Four bytes stored, three kept: the last group of the batch goes
          // the slow way so that the fourth byte never passes the room.
          while (groups > 1) {
            const std::uint32_t group =
                kGroup0[in[i]] | kGroup1[in[i + 1]] | kGroup2[in[i + 2]] | kGroup3[in[i + 3]];
            if (group >= kNotInGroup) break;
            std::memcpy(dst, &group, 4);
            dst += 3;
            i += 4;
            --groups;
          }
        }
        while (groups > 0) {
          const std::uint32_t a = kDecode[in[i]], b = kDecode[in[i + 1]];
          const std::uint32_t c = kDecode[in[i + 2]], d = kDecode[in[i + 3]];
          if ((a | b | c | d) >= 64) break;
          const std::uint32_t group = a << 18 | b << 12 | c << 6 | d;
          dst[0] = static_cast<unsigned char>(group >> 16);
          dst[1] = static_cast<unsigned char>(group >> 8);
          dst[2] = static_cast<unsigned char>(group);
          dst += 3;
          i += 4;
          --groups;
        }
        if (groups > 0 || i == start) break;  // a byte that needs a closer look
      }
    }
    if (i >= size) break;

    const std::uint8_t code = kDecode[in[i]];
    if (code < 64) {
      bits = bits << 6 | code;
      if (++count == 4) {
        if (!makeRoom(3)) return common::Error{"write failed"};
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
    if (code == kIllegal || count < 2) return illegalAt(i);

    // A pad ends the text: "xx==" or "xxx=", then line breaks only.
    ++i;
    if (!makeRoom(2)) return common::Error{"write failed"};
    if (count == 2) {
      i = skipLineBreaks(in, i, size);
      if (i == size || in[i] != '=') return illegalAt(i);
      ++i;
      *dst++ = static_cast<unsigned char>(bits >> 4);
    } else {
      *dst++ = static_cast<unsigned char>(bits >> 10);
      *dst++ = static_cast<unsigned char>(bits >> 2);
    }
    i = skipLineBreaks(in, i, size);
    if (i != size) return illegalAt(i);
    return finish();
  }
  if (count != 0) return illegalAt(size);
  return finish();
}

}  // namespace

common::Result<std::string> decodeBase64(std::string_view text) {
  // Every decoded group of three bytes uses four bytes of the text, pads
  // included, so this bound is never exceeded and nothing is flushed early.
  std::string out;
  out.resize(text.size() / 4 * 3 + 3);
  bool flushFailed = false;
  common::Result<std::uint64_t> decoded = decode(
      text, reinterpret_cast<unsigned char*>(out.data()), out.size(), [](std::string_view) { return true; },
      flushFailed);
  if (!decoded.ok()) return decoded.error();
  out.resize(static_cast<std::size_t>(decoded.value()));
  return out;
}

Base64Outcome decodeBase64To(std::string_view text, common::ByteSink& sink, std::size_t chunkSize) {
  Base64Outcome outcome;
  std::unique_ptr<unsigned char[]> buffer(new unsigned char[std::max<std::size_t>(chunkSize, 3)]);
  bool flushFailed = false;
  common::Result<std::uint64_t> decoded = decode(
      text, buffer.get(), std::max<std::size_t>(chunkSize, 3),
      [&](std::string_view bytes) {
        common::Status written = sink.write(bytes);
        if (!written.ok()) outcome.writeError = written.error();
        return written.ok();
      },
      flushFailed);
  if (flushFailed) return outcome;
  if (!decoded.ok()) {
    outcome.decodeError = decoded.error();
    return outcome;
  }
  outcome.bytes = decoded.value();
  return outcome;
}

}  // namespace text
