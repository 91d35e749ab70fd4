// Decoding of JSON string bodies, the same for keys and values in every
// reader: escapes are resolved; a \uD800-\uDBFF escape directly followed by a
// \uDC00-\uDFFF escape forms one code point, and any other escaped surrogate
// becomes U+FFFD (consuming that one escape only); raw bytes are copied when
// they form a complete well-formed UTF-8 sequence, and otherwise each byte
// that does not becomes U+FFFD.
#pragma once

#include <string>
#include <string_view>

namespace json::detail {

/// Value of a hexadecimal digit, or -1 when `c` is none.
inline int hexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

/// True when `c` may follow a backslash as a one-character escape.
inline bool isSimpleEscape(char c) {
  switch (c) {
    case '"': case '\\': case '/': case 'b': case 'f': case 'n': case 'r': case 't':
      return true;
    default:
      return false;
  }
}

/// Appends the decoded text of `body`, the bytes between a string's quotes.
/// REQUIRES: `body` passed the tokenizer's checks: every escape complete and
/// valid, no control character, no unescaped quote.
void appendDecodedString(std::string& out, std::string_view body);

/// `body` decoded into a new string whose storage is reserved once.
std::string decodeString(std::string_view body);

}  // namespace json::detail
