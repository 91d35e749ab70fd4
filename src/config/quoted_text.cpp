#include "config/quoted_text.h"

#include <cstdint>

namespace config {
namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

void appendHex(std::string& out, std::uint32_t value, int digits) {
  for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4) out.push_back(kHexDigits[(value >> shift) & 0xf]);
}

/// One decoded character: its code point and length in bytes; length 0 when
/// the bytes at the start of `text` are not a valid UTF-8 sequence.
struct Decoded {
  std::uint32_t codePoint = 0;
  std::size_t length = 0;
};

/// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
Decoded decodeUtf8(std::string_view text) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(0);
  std::size_t length = 0;
  std::uint32_t codePoint = 0;
  std::uint32_t minimum = 0;
  if (lead < 0x80) return {lead, 1};
  if (lead >= 0xc2 && lead <= 0xdf) {
    length = 2;
    codePoint = lead & 0x1f;
    minimum = 0x80;
  } else if (lead >= 0xe0 && lead <= 0xef) {
    length = 3;
    codePoint = lead & 0x0f;
    minimum = 0x800;
  } else if (lead >= 0xf0 && lead <= 0xf4) {
    length = 4;
    codePoint = lead & 0x07;
    minimum = 0x10000;
  } else {
    return {};  // a continuation byte, or a lead byte no valid sequence has
  }
  if (text.size() < length) return {};
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xc0) != 0x80) return {};
    codePoint = (codePoint << 6) | (byte(i) & 0x3f);
  }
  if (codePoint < minimum || codePoint > 0x10ffff || (codePoint >= 0xd800 && codePoint <= 0xdfff)) return {};
  return {codePoint, length};
}

/// Whether a character beyond ASCII is shown as it is. Unassigned code
/// points count as printing.
bool isPrintingBeyondAscii(std::uint32_t c) {
  struct Range {
    std::uint32_t first, last;
  };
  static constexpr Range kNonPrinting[] = {
      {0x0080, 0x00a0},    // C1 controls, no-break space
      {0x00ad, 0x00ad},    // soft hyphen
      {0x0600, 0x0605},    // Arabic number signs
      {0x061c, 0x061c},    // Arabic letter mark
      {0x06dd, 0x06dd},    // Arabic end of ayah
      {0x070f, 0x070f},    // Syriac abbreviation mark
      {0x1680, 0x1680},    // Ogham space mark
      {0x180e, 0x180e},    // Mongolian vowel separator
      {0x2000, 0x200f},    // spaces, zero-width characters, direction marks
      {0x2028, 0x202f},    // line and paragraph separators, embeddings, narrow space
      {0x205f, 0x2064},    // medium space, word joiner, invisible operators
      {0x2066, 0x206f},    // isolates, deprecated format characters
      {0x3000, 0x3000},    // ideographic space
      {0xe000, 0xf8ff},    // private use
      {0xfdd0, 0xfdef},    // non-characters
      {0xfeff, 0xfeff},    // byte order mark
      {0xfff9, 0xfffb},    // interlinear annotation
      {0x110bd, 0x110bd},  // Kaithi number sign
      {0x1d173, 0x1d17a},  // musical format characters
      {0xe0001, 0xe0001},  // language tag
      {0xe0020, 0xe007f},  // tag characters
      {0xf0000, 0x10ffff}, // private use planes
  };
  if ((c & 0xfffe) == 0xfffe) return false;  // the last two code points of every plane
  for (const Range& range : kNonPrinting) {
    if (c >= range.first && c <= range.last) return false;
  }
  return true;
}

void appendAsciiEscaped(std::string& out, unsigned char c) {
  switch (c) {
    case '"': out += "\\\""; return;
    case '\\': out += "\\\\"; return;
    case '\a': out += "\\a"; return;
    case '\b': out += "\\b"; return;
    case '\f': out += "\\f"; return;
    case '\n': out += "\\n"; return;
    case '\r': out += "\\r"; return;
    case '\t': out += "\\t"; return;
    case '\v': out += "\\v"; return;
    default: break;
  }
  if (c < 0x20 || c == 0x7f) {
    out += "\\x";
    appendHex(out, c, 2);
  } else {
    out.push_back(static_cast<char>(c));
  }
}

}  // namespace

std::string quotedText(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  out.push_back('"');
  while (!text.empty()) {
    const Decoded decoded = decodeUtf8(text);
    if (decoded.length == 0) {
      out += "\\x";
      appendHex(out, static_cast<unsigned char>(text[0]), 2);
      text.remove_prefix(1);
      continue;
    }
    if (decoded.codePoint < 0x80) {
      appendAsciiEscaped(out, static_cast<unsigned char>(decoded.codePoint));
    } else if (isPrintingBeyondAscii(decoded.codePoint)) {
      out.append(text.substr(0, decoded.length));
    } else if (decoded.codePoint < 0x10000) {
      out += "\\u";
      appendHex(out, decoded.codePoint, 4);
    } else {
      out += "\\U";
      appendHex(out, decoded.codePoint, 8);
    }
    text.remove_prefix(decoded.length);
  }
  out.push_back('"');
  return out;
}

}  // namespace config
