/*
 * Recognises, decodes and encodes single UTF-8 sequences, and finds places in a text by character.
 * wellFormedLength does the checking; codePointOf relies on the length it gives and checks nothing
 * again. The prefix, offset and counting functions do not validate: they only tell continuation
 * bytes from the others.
 */
#include "text/utf8.h"

namespace text {

namespace {

bool inRange(unsigned char byte, unsigned char low, unsigned char high) {
  return byte >= low && byte <= high;
}

}  // namespace

std::size_t wellFormedLength(const unsigned char* p, std::size_t available) {
  const unsigned char lead = p[0];
  if (lead < 0x80) return 1;
  // The allowed range of the second byte depends on the lead byte; every
  // further byte is a plain continuation byte (80-BF).
  std::size_t length = 0;
  // These defaults serve the leads without a narrower rule. E0 and F0 raise the low end against
  // overlong forms; ED lowers the high end against surrogates, F4 against values above U+10FFFF.
  // ED must be tested before the range E1-EF, which contains it.
  unsigned char secondLow = 0x80;
  unsigned char secondHigh = 0xBF;
  if (inRange(lead, 0xC2, 0xDF)) {
    length = 2;
  } else if (lead == 0xE0) {
    length = 3;
    secondLow = 0xA0;
  } else if (lead == 0xED) {
    length = 3;
    secondHigh = 0x9F;
  } else if (inRange(lead, 0xE1, 0xEF)) {
    length = 3;
  } else if (lead == 0xF0) {
    length = 4;
    secondLow = 0x90;
  } else if (inRange(lead, 0xF1, 0xF3)) {
    length = 4;
  } else if (lead == 0xF4) {
    length = 4;
    secondHigh = 0x8F;
  } else {
    return 0;
  }
  // This comes before p[1] is read, so a sequence cut off by the end of the buffer is never read
  // past it.
  if (available < length) return 0;
  if (!inRange(p[1], secondLow, secondHigh)) return 0;
  for (std::size_t i = 2; i < length; ++i) {
    if (!inRange(p[i], 0x80, 0xBF)) return 0;
  }
  return length;
}

void appendUtf8(std::string& out, char32_t codePoint) {
  char bytes[4];
  std::size_t count = 0;
  if (codePoint < 0x80) {
    bytes[count++] = static_cast<char>(codePoint);
  } else if (codePoint < 0x800) {
    bytes[count++] = static_cast<char>(0xC0 | (codePoint >> 6));
    bytes[count++] = static_cast<char>(0x80 | (codePoint & 0x3F));
  } else if (codePoint < 0x10000) {
    bytes[count++] = static_cast<char>(0xE0 | (codePoint >> 12));
    bytes[count++] = static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
    bytes[count++] = static_cast<char>(0x80 | (codePoint & 0x3F));
  } else {
    bytes[count++] = static_cast<char>(0xF0 | (codePoint >> 18));
    bytes[count++] = static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
    bytes[count++] = static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
    bytes[count++] = static_cast<char>(0x80 | (codePoint & 0x3F));
  }
  out.append(bytes, count);
}

char32_t codePointOf(const unsigned char* p, std::size_t length) {
  if (length == 1) return p[0];
  // The mask drops the length marker from the lead byte. For E2 82 AC, 0xFF >> 4 leaves 2, and two
  // steps of six bits give 0x20AC.
  char32_t c = p[0] & (0xFF >> (length + 1));
  for (std::size_t k = 1; k < length; ++k) c = (c << 6) | (p[k] & 0x3F);
  return c;
}

std::size_t prefixLength(std::string_view text, std::size_t limit) {
  if (text.size() <= limit) return text.size();
  std::size_t end = limit;
  // Back over the continuation bytes of a sequence that the cut would
  // split, and over its lead byte; at most three of them.
  for (std::size_t back = 0; back < 3 && end > 0; ++back) {
    // text[end] is the first byte left out, a valid index because the text is longer than the
    // limit. For 61 E2 82 AC and limit 2, 82 moves the end to 1, where E2 stops the loop.
    if (!isContinuationByte(text[end])) break;
    --end;
  }
  return end;
}

std::size_t offsetOfCharacter(std::string_view text, std::size_t n) {
  std::size_t seen = 0;
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (!isContinuationByte(text[at]) && seen++ == n) return at;
  }
  return text.size();
}

bool hasMoreCharactersThan(std::string_view text, std::size_t limit) {
  if (text.size() <= limit) return false;  // never more characters than bytes
  std::size_t characters = 0;
  for (char c : text) {
    if (!isContinuationByte(c) && ++characters > limit) return true;
  }
  return false;
}

}  // namespace text
