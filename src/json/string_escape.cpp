/*
 * Writes strings and scalar values as JSON text. appendQuoted alternates between copying the
 * longest run that needs no change and treating the single byte that stopped the run. The run is
 * found by vector, word and byte tests that must all stop at the same characters, since a byte
 * that one of them lets through is copied unescaped. The HTML option adds <, > and & to those
 * characters.
 */
#include "json/string_escape.h"

#include <cstdint>

#include "json/byte_runs.h"
#include "json/writer.h"

namespace json::detail {

namespace {

// U+2028 and U+2029 are E2 80 A8 and E2 80 A9 in UTF-8: every E2 byte stops
// the bulk copy and is looked at.
constexpr unsigned char kLineSeparatorLead = 0xE2;

// Tests the bytes of one word together and tells only whether some byte may need attention, not
// which one.
bool wordNeedsLook(std::uint64_t w, HtmlCharacters html) {
  std::uint64_t hit = wordHasByte(w, '"') | wordHasByte(w, '\\') | wordHasBelow(w, 0x20) |
                      wordHasByte(w, kLineSeparatorLead);
  if (html == HtmlCharacters::kEscape) hit |= wordHasByte(w, '<') | wordHasByte(w, '>') | wordHasByte(w, '&');
  return hit != 0;
}

// The byte-wise form of the same test; a character added to one must be added to the other and to
// the vector code below.
bool byteNeedsLook(unsigned char c, HtmlCharacters html) {
  if (c < 0x20 || c == '"' || c == '\\' || c == kLineSeparatorLead) return true;
  return html == HtmlCharacters::kEscape && (c == '<' || c == '>' || c == '&');
}

/// Length of the run at `p` that is copied as it is.
std::size_t plainRun(const char* p, const char* end, HtmlCharacters html) {
  auto wordStops = [html](std::uint64_t w) { return wordNeedsLook(w, html); };
  auto byteStops = [html](unsigned char c) { return byteNeedsLook(c, html); };
#if TESTAR_JSON_SSE2
  // The option is tested once here, outside the vector lambdas, so it is not tested again for each
  // block of 16 bytes.
  if (html == HtmlCharacters::kEscape) {
    return runLength16(
        p, end,
        [](__m128i v) {
          // Each comparison sets matching bytes to all ones, and movemask gathers their top bits
          // into a 16-bit mask, one bit per input byte. The inner `html` is that vector and hides
          // the parameter.
          const __m128i lead = _mm_cmpeq_epi8(v, _mm_set1_epi8(static_cast<char>(kLineSeparatorLead)));
          const __m128i html = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('<')),
                                                         _mm_cmpeq_epi8(v, _mm_set1_epi8('>'))),
                                            _mm_cmpeq_epi8(v, _mm_set1_epi8('&')));
          return quoteBackslashOrControl16(v) | static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(lead, html)));
        },
        wordStops, byteStops);
  }
  return runLength16(
      p, end,
      [](__m128i v) {
        const __m128i lead = _mm_cmpeq_epi8(v, _mm_set1_epi8(static_cast<char>(kLineSeparatorLead)));
        return quoteBackslashOrControl16(v) | static_cast<unsigned>(_mm_movemask_epi8(lead));
      },
      wordStops, byteStops);
#else
  return runLength(p, end, wordStops, byteStops);
#endif
}

void appendUnicodeEscape(std::string& out, unsigned code) {
  static constexpr char kHex[] = "0123456789abcdef";
  const char escape[6] = {'\\', 'u', kHex[(code >> 12) & 0xF], kHex[(code >> 8) & 0xF], kHex[(code >> 4) & 0xF],
                          kHex[code & 0xF]};
  out.append(escape, sizeof escape);
}

}  // namespace

void appendQuoted(std::string& out, std::string_view text, HtmlCharacters html) {
  // Room for the text and its two quotes; escapes can still make the string grow.
  out.reserve(out.size() + text.size() + 2);
  out.push_back('"');
  const char* p = text.data();
  const char* const end = p + text.size();
  while (p < end) {
    const std::size_t run = plainRun(p, end, html);
    out.append(p, run);
    p += run;
    if (p == end) break;

    const auto c = static_cast<unsigned char>(*p);
    switch (c) {
      case '"': out.append("\\\""); break;
      case '\\': out.append("\\\\"); break;
      case '\b': out.append("\\b"); break;
      case '\f': out.append("\\f"); break;
      case '\n': out.append("\\n"); break;
      case '\r': out.append("\\r"); break;
      case '\t': out.append("\\t"); break;
      case kLineSeparatorLead:
        // The length test comes first so that a lone lead byte at the end of the text does not
        // cause a read past it.
        if (end - p >= 3 && static_cast<unsigned char>(p[1]) == 0x80 &&
            (static_cast<unsigned char>(p[2]) == 0xA8 || static_cast<unsigned char>(p[2]) == 0xA9)) {
          appendUnicodeEscape(out, static_cast<unsigned char>(p[2]) == 0xA8 ? 0x2028 : 0x2029);
          p += 3;
          // Skips the `++p` below, since all three bytes are already consumed.
          continue;
        }
        // Some other character with this lead byte, such as the euro sign E2 82 AC: the lead is
        // copied here, and the next run copies the rest.
        out.push_back(*p);
        break;
      // The HTML characters arrive here only when plainRun stopped at them, so the option needs no
      // second test.
      default:  // other controls, and <, > and & when they are escaped
        appendUnicodeEscape(out, c);
        break;
    }
    ++p;
  }
  out.push_back('"');
}

void appendScalar(std::string& out, const Value& value, HtmlCharacters html) {
  switch (value.kind()) {
    case Value::Kind::kNull: out.append("null"); break;
    case Value::Kind::kBool: out.append(value.asBool() ? "true" : "false"); break;
    case Value::Kind::kDouble: appendWireNumber(out, value.asDouble()); break;
    // Number text goes out exactly as stored, with no reformatting through a double, so its digits
    // are kept.
    case Value::Kind::kNumberText: out.append(value.asNumberText().text); break;
    case Value::Kind::kString: appendQuoted(out, value.asString(), html); break;
    // Containers write nothing here; this function covers scalars only.
    case Value::Kind::kArray:
    case Value::Kind::kObject: break;
  }
}

}  // namespace json::detail
