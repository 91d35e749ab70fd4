#include <cstddef>
#include <string_view>

#include "json/document_cursor.h"

namespace json {

namespace {

char foldAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

/// The ASCII letter that the character starting at key[i] folds to, and its
/// length in bytes; 0 when it folds to no ASCII character.
char foldedAt(std::string_view key, std::size_t i, std::size_t& length) {
  const auto c = static_cast<unsigned char>(key[i]);
  if (c < 0x80) {
    length = 1;
    return foldAscii(static_cast<char>(c));
  }
  // U+017F LATIN SMALL LETTER LONG S folds to 's', U+212A KELVIN SIGN to 'k'.
  if (key.substr(i, 2) == "\xC5\xBF") {
    length = 2;
    return 's';
  }
  if (key.substr(i, 3) == "\xE2\x84\xAA") {
    length = 3;
    return 'k';
  }
  length = 1;
  return '\0';
}

}  // namespace

bool keyMatchesField(std::string_view key, std::string_view field) {
  if (key == field) return true;
  std::size_t i = 0;
  for (const char expected : field) {
    if (i >= key.size()) return false;
    std::size_t length = 0;
    const char folded = foldedAt(key, i, length);
    if (folded == '\0' || folded != foldAscii(expected)) return false;
    i += length;
  }
  return i == key.size();
}

}  // namespace json
