/*
 * Turns the raw bytes between a string's quotes into UTF-8 in one forward pass. Each round copies
 * a run of plain ASCII in bulk, then handles the single item that stopped it: an escape, a
 * surrogate pair or a byte beyond ASCII. Every branch advances p by at least one byte, so the loop
 * ends on any input.
 */
#include "json/string_decoder.h"

#include "json/byte_runs.h"
#include "text/utf8.h"

namespace json::detail {

namespace {

bool isHighSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool isLowSurrogate(char32_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

/// The code unit of the \uXXXX escape at `p`, or -1 when `p` holds none.
long escapedUnit(const char* p, const char* end) {
  // The length test comes first, so p may equal end, as when a high surrogate's escape closes the
  // body.
  if (end - p < 6 || p[0] != '\\' || p[1] != 'u') return -1;
  long unit = 0;
  for (int i = 2; i < 6; ++i) {
    const int digit = hexDigitValue(p[i]);
    if (digit < 0) return -1;
    unit = unit * 16 + digit;
  }
  return unit;
}

char simpleEscapeChar(char c) {
  switch (c) {
    case 'b': return '\b';
    case 'f': return '\f';
    case 'n': return '\n';
    case 'r': return '\r';
    case 't': return '\t';
    default: return c;  // '"', '\\', '/'
  }
}

}  // namespace

void appendDecodedString(std::string& out, std::string_view body) {
  const char* p = body.data();
  const char* const end = p + body.size();
  while (p < end) {
    const std::size_t run = plainAsciiRun(p, end);
    out.append(p, run);
    p += run;
    if (p == end) break;

    const auto byte = static_cast<unsigned char>(*p);
    if (byte == '\\' && end - p >= 2 && isSimpleEscape(p[1])) {
      out.push_back(simpleEscapeChar(p[1]));
      p += 2;
    } else if (const long unit = escapedUnit(p, end); unit >= 0) {
      const auto first = static_cast<char32_t>(unit);
      const long next = isHighSurrogate(first) ? escapedUnit(p + 6, end) : -1;
      if (next >= 0 && isLowSurrogate(static_cast<char32_t>(next))) {
        text::appendUtf8(out, 0x10000 + ((first - 0xD800) << 10) + (static_cast<char32_t>(next) - 0xDC00));
        p += 12;
      } else {
        if (isHighSurrogate(first) || isLowSurrogate(first)) {
          out.append(text::kReplacement);
        } else {
          text::appendUtf8(out, first);
        }
        p += 6;
      }
    } else if (byte >= 0x80) {
      const std::size_t length = text::wellFormedLength(reinterpret_cast<const unsigned char*>(p),
                                                  static_cast<std::size_t>(end - p));
      if (length == 0) {
        out.append(text::kReplacement);
        // The next byte is judged afresh: E2 82 before an A gives two U+FFFD, then A.
        p += 1;
      } else {
        out.append(p, length);
        p += length;
      }
    } else {
      // Unreachable for a checked body; kept as a plain copy so that an
      // unchecked one can never stall the loop.
      out.push_back(*p);
      p += 1;
    }
  }
}

std::string decodeString(std::string_view body) {
  std::string decoded;
  decoded.reserve(body.size());
  appendDecodedString(decoded, body);
  return decoded;
}

}  // namespace json::detail
