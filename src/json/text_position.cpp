/*
 * Counts the line feeds before the offset, then steps through the last line one character at a
 * time.
 */
#include "json/text_position.h"

#include <algorithm>

#include "text/utf8.h"

namespace json {

TextPosition textPosition(std::string_view text, std::size_t offset) {
  const std::string_view before = text.substr(0, std::min(offset, text.size()));
  TextPosition position;
  position.line += static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n'));
  const std::size_t lastFeed = before.rfind('\n');
  std::size_t i = lastFeed == std::string_view::npos ? 0 : lastFeed + 1;
  if (i == 0 && before.starts_with(kByteOrderMark)) i = kByteOrderMark.size();
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  while (i < before.size()) {
    // Measured against the whole text, not the prefix, so a sequence straddling the offset carries
    // i past it: offset 1 in a two-byte character gives i = 2 and column 2, stepped back to 1.
    const std::size_t length = text::wellFormedLength(bytes + i, text.size() - i);
    i += length == 0 ? 1 : length;
    ++position.column;
  }
  // An offset inside a sequence stands on the character that holds it.
  if (i > before.size()) --position.column;
  return position;
}

}  // namespace json
