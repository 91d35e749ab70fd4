/*
 * Both public writers share one loop that alternates between two steps: copy a run of plain bytes
 * whole, then handle the single byte or UTF-8 sequence that stopped it. The place matters only for
 * quotes, tab and line feed. For "a<b" the loop copies "a", writes the entity for "<", then copies
 * "b".
 */
#include "report/xml_text.h"

#include <cstddef>
#include <cstdint>

#include "json/byte_runs.h"
#include "json/utf8.h"

namespace report {
namespace {

using json::detail::wordHasBelow;
using json::detail::wordHasByte;

enum class Place { kText, kAttribute };

/// Length of the leading run of [p, end) that is copied as it is: printable
/// ASCII other than & < > " '.
std::size_t plainRun(const char* p, const char* end) {
  // The word test and the byte test must stop at the same bytes. A character newly escaped in
  // appendEscaped has to be added to both, or runs would carry it through raw.
  return json::detail::runLength(
      p, end,
      [](std::uint64_t w) {
        return ((w & json::detail::kHighBits) | wordHasBelow(w, 0x20) | wordHasByte(w, '&') | wordHasByte(w, '<') |
                wordHasByte(w, '>') | wordHasByte(w, '"') | wordHasByte(w, '\'')) != 0;
      },
      [](unsigned char c) {
        return c < 0x20 || c >= 0x80 || c == '&' || c == '<' || c == '>' || c == '"' || c == '\'';
      });
}

/// U+FFFE and U+FFFF, well-formed UTF-8 that XML 1.0 still forbids.
bool isNonCharacter(const unsigned char* p, std::size_t length) {
  // The length is compared first, so p[1] and p[2] are read only when they belong to the sequence.
  return length == 3 && p[0] == 0xEF && p[1] == 0xBF && (p[2] == 0xBE || p[2] == 0xBF);
}

void appendEscaped(std::string& out, std::string_view text, Place place) {
  const bool attribute = place == Place::kAttribute;
  const char* p = text.data();
  const char* end = p + text.size();
  while (p < end) {
    const std::size_t run = plainRun(p, end);
    out.append(p, run);
    p += run;
    // The run may have reached the end, where there is no byte left to read.
    if (p == end) break;
    const auto byte = static_cast<unsigned char>(*p);
    std::size_t length = 1;
    switch (byte) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += attribute ? "&quot;" : "\"";
        break;
      case '\'':
        out += attribute ? "&apos;" : "'";
        break;
      case '\t':
        out += attribute ? "&#9;" : "\t";
        break;
      case '\n':
        out += attribute ? "&#10;" : "\n";
        break;
      case '\r':
        out += "&#13;";
        break;
      default:
        // Tab, line feed and carriage return have their own cases, so the ASCII bytes left here
        // are the other controls below 0x20.
        if (byte < 0x80) {
          out += json::detail::kReplacement;  // a control character
          break;
        }
        const auto* bytes = reinterpret_cast<const unsigned char*>(p);
        length = json::detail::wellFormedLength(bytes, static_cast<std::size_t>(end - p));
        // Length 0 means ill-formed: one byte is replaced and skipped, which also keeps the loop
        // moving. U+FFFE or U+FFFF is skipped as a whole, three bytes for one replacement.
        if (length == 0 || isNonCharacter(bytes, length)) {
          out += json::detail::kReplacement;
          if (length == 0) length = 1;
        } else {
          out.append(p, length);
        }
    }
    p += length;
  }
}

}  // namespace

void appendXmlText(std::string& out, std::string_view text) { appendEscaped(out, text, Place::kText); }

void appendXmlAttribute(std::string& out, std::string_view text) { appendEscaped(out, text, Place::kAttribute); }

}  // namespace report
