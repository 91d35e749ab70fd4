#include "frames.h"

#include <cstdint>

namespace standin {

std::vector<std::string_view> split(std::string_view text, int count) {
  std::vector<std::string_view> pieces;
  std::size_t n = static_cast<std::size_t>(count);
  for (std::size_t i = 0; i < n; ++i) {
    std::size_t begin = text.size() * i / n;
    std::size_t end = text.size() * (i + 1) / n;
    pieces.push_back(text.substr(begin, end - begin));
  }
  return pieces;
}

std::vector<std::string_view> frames(std::string_view message, const Script& script) {
  if (script.frameBytes == 0) return split(message, script.fragments);
  std::vector<std::string_view> pieces;
  std::size_t begin = 0;
  do {
    pieces.push_back(message.substr(begin, script.frameBytes));
    begin += script.frameBytes;
  } while (begin < message.size());
  return pieces;
}

std::string frameHeader(unsigned char opcode, std::size_t size, bool final) {
  std::string out(1, static_cast<char>((final ? 0x80 : 0) | opcode));
  if (size < 126) {
    out += static_cast<char>(size);
  } else if (size <= 0xFFFF) {
    out += static_cast<char>(126);
    for (int shift = 8; shift >= 0; shift -= 8) out += static_cast<char>((size >> shift) & 0xFF);
  } else {
    out += static_cast<char>(127);
    for (int shift = 56; shift >= 0; shift -= 8) out += static_cast<char>((size >> shift) & 0xFF);
  }
  return out;
}

std::string frame(unsigned char opcode, std::string_view payload) {
  std::string out = frameHeader(opcode, payload.size());
  out.append(payload);
  return out;
}

std::size_t takeClientFrame(std::string_view bytes, ClientFrame& out) {
  if (bytes.size() < 2) return 0;
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
  std::size_t at = 2;
  std::uint64_t size = byte(1) & 0x7F;
  if (size >= 126) {
    const std::size_t digits = size == 126 ? 2 : 8;
    if (bytes.size() < at + digits) return 0;
    size = 0;
    for (std::size_t i = 0; i < digits; ++i) size = size << 8 | byte(at + i);
    at += digits;
  }
  const bool masked = (byte(1) & 0x80) != 0;
  unsigned char mask[4] = {0, 0, 0, 0};
  if (masked) {
    if (bytes.size() < at + 4) return 0;
    for (std::size_t i = 0; i < 4; ++i) mask[i] = byte(at + i);
    at += 4;
  }
  if (bytes.size() - at < size) return 0;
  out.final = (byte(0) & 0x80) != 0;
  out.opcode = byte(0) & 0x0F;
  out.payload.assign(bytes.substr(at, static_cast<std::size_t>(size)));
  for (std::size_t i = 0; i < out.payload.size(); ++i) out.payload[i] = static_cast<char>(out.payload[i] ^ mask[i % 4]);
  return at + static_cast<std::size_t>(size);
}

}  // namespace standin
