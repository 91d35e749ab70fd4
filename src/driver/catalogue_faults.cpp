/*
 * Words the fault messages of decodeTestMessages: one function gives the place that stands before
 * a description, the other a whole message or nullopt when the text shows no UTF-16 signs.
 */
#include "driver/catalogue_faults.h"

#include "config/quoted_text.h"
#include "json/text_position.h"
#include "text/utf16_signs.h"

namespace driver {

std::string faultPlace(std::string_view path, std::string_view text, std::size_t offset, std::size_t entry,
                       std::string_view id) {
  const json::TextPosition where = json::textPosition(text, offset);
  std::string place(path);
  place += ", line " + std::to_string(where.line) + ", column " + std::to_string(where.column);
  // Entry 0 marks a fault of the list itself, such as a top-level object, so no entry number or id
  // follows.
  if (entry == 0) return place;
  place += ", entry #" + std::to_string(entry);
  if (!id.empty()) place += " (id " + config::quotedText(id) + ")";
  return place;
}

std::optional<std::string> utf16Fault(std::string_view path, std::string_view text) {
  const std::optional<text::Utf16Signs> signs = text::utf16Signs(text);
  if (!signs) return std::nullopt;
  return std::string(path) + " is UTF-16 text (" + (signs->bigEndian ? "big" : "little") + "-endian, " +
         (signs->byteOrderMark ? "with" : "without") + " a byte-order mark); save it as UTF-8";
}

}  // namespace driver
