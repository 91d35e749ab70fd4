// Base64 decoding against a plain reference decoder written here from the
// contract in text/base64.h, one character at a time: both accept the
// same texts, give the same bytes and name the same offending byte.
//
// Input: byte 0 picks the mode. Even: the rest is the text to decode. Odd:
// the rest is data, encoded here and broken into lines (byte 0 / 2 gives the
// line length, 0 for no breaks; bit 7 chooses LF over CRLF), so that long
// valid texts are decoded too and must give the data back.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "text/base64.h"

namespace {

constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

bool isLineBreak(char c) { return c == '\r' || c == '\n'; }

/// The reference decoder: the bytes, or the offset named in the error.
struct Reference {
  std::optional<std::string> bytes;
  std::size_t offending = 0;
};

Reference rejectAt(std::size_t position) { return Reference{std::nullopt, position}; }

Reference referenceDecode(std::string_view text) {
  std::string out;
  unsigned int group[4];
  std::size_t count = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (isLineBreak(c)) continue;
    if (const std::size_t value = kAlphabet.find(c); value != std::string_view::npos) {
      group[count++] = static_cast<unsigned int>(value);
      if (count == 4) {
        out += static_cast<char>(group[0] << 2 | group[1] >> 4);
        out += static_cast<char>((group[1] & 0xF) << 4 | group[2] >> 2);
        out += static_cast<char>((group[2] & 0x3) << 6 | group[3]);
        count = 0;
      }
      continue;
    }
    if (c != '=' || count < 2) return rejectAt(i);
    // The final padding: "xx==" or "xxx=", then line breaks only.
    if (count == 2) {
      std::size_t j = i + 1;
      while (j < text.size() && isLineBreak(text[j])) ++j;
      if (j == text.size() || text[j] != '=') return rejectAt(j);
      i = j;
      out += static_cast<char>(group[0] << 2 | group[1] >> 4);
    } else {
      out += static_cast<char>(group[0] << 2 | group[1] >> 4);
      out += static_cast<char>((group[1] & 0xF) << 4 | group[2] >> 2);
    }
    for (std::size_t j = i + 1; j < text.size(); ++j) {
      if (!isLineBreak(text[j])) return rejectAt(j);
    }
    return Reference{out, 0};
  }
  if (count != 0) return rejectAt(text.size());
  return Reference{out, 0};
}

std::string referenceEncode(std::string_view bytes) {
  std::string text;
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    const std::size_t n = std::min<std::size_t>(3, bytes.size() - i);
    unsigned int block = 0;
    for (std::size_t k = 0; k < 3; ++k) {
      block = block << 8 | (k < n ? static_cast<unsigned char>(bytes[i + k]) : 0u);
    }
    for (std::size_t k = 0; k < 4; ++k) {
      text += k <= n ? kAlphabet[block >> (18 - 6 * k) & 0x3F] : '=';
    }
  }
  return text;
}

std::string withLineBreaks(const std::string& text, std::size_t lineLength, std::string_view lineBreak) {
  if (lineLength == 0) return text;
  std::string broken;
  for (std::size_t i = 0; i < text.size(); i += lineLength) {
    broken += text.substr(i, lineLength);
    broken += lineBreak;
  }
  return broken;
}

void compareWithReference(std::string_view text) {
  const common::Result<std::string> decoded = text::decodeBase64(text);
  const Reference expected = referenceDecode(text);
  if (expected.bytes) {
    if (!decoded.ok()) fuzzing::fail("a text the reference decodes is rejected", text, decoded.message());
    fuzzing::checkSame(decoded.value(), *expected.bytes, "decoded bytes differ from the reference's");
  } else {
    if (decoded.ok()) fuzzing::fail("a text the reference rejects is decoded", text);
    fuzzing::checkSame(decoded.message(),
                       "illegal base64 data at input byte " + std::to_string(expected.offending),
                       "the error names another byte than the reference");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  if ((data[0] & 1) == 0) {
    compareWithReference(rest);
    return 0;
  }
  const std::string text =
      withLineBreaks(referenceEncode(rest), (data[0] & 0x7F) >> 1, (data[0] & 0x80) ? "\n" : "\r\n");
  compareWithReference(text);
  const common::Result<std::string> decoded = text::decodeBase64(text);
  fuzzing::check(decoded.ok() && decoded.value() == rest, "an encoded text does not decode to its data");
  return 0;
}
