/*
 * Explains changed lines that hold long base64 values by what those values decode to. The two
 * texts are split and diffed, and the lines of each change are paired; for each pair the values
 * are cut out, decoded, classified, hashed and searched for their first differing byte. A pair
 * that fails a step yields no entry. Wording the result is a separate last step. The line and
 * value views point into the caller's texts, which must stay alive meanwhile.
 */
#include "golden/decoded_values.h"

#include <openssl/evp.h>

#include <algorithm>
#include <array>

#include "common/result.h"
#include "golden/line_diff.h"
#include "text/base64.h"
#include "text/utf8.h"

namespace golden {
namespace {

constexpr std::string_view kEllipsis = "\xE2\x80\xA6";  // …
constexpr char kHex[] = "0123456789abcdef";
constexpr char kUpperHex[] = "0123456789ABCDEF";

constexpr std::array<bool, 256> makeBase64Table() {
  std::array<bool, 256> table{};
  for (const char c : std::string_view("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/=")) {
    table[static_cast<unsigned char>(c)] = true;
  }
  return table;
}

constexpr std::array<bool, 256> kBase64Character = makeBase64Table();

/// True when every byte of `text` is of the base64 alphabet or '='.
bool isBase64Text(std::string_view text) {
  // Read as unsigned, since a plain char from 0x80 up may be negative and would index outside the
  // table.
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  bool all = true;
  for (std::size_t i = 0; i < text.size(); ++i) all &= kBase64Character[p[i]];
  return all;
}

/// True when `before` (what stands before a value's opening quote) is
/// indentation alone, or indentation, a key in quotes and ": ".
bool isMemberStart(std::string_view before) {
  std::size_t i = before.find_first_not_of(' ');
  // Nothing but spaces, or nothing at all, stands before an array element.
  if (i == std::string_view::npos) return true;
  // The shortest key part is an empty key, two quotes, a colon and a space: four characters. This
  // check also keeps the subtractions from the size from wrapping.
  if (before[i] != '"' || before.size() < i + 4 || before.substr(before.size() - 2) != ": ") return false;
  const std::size_t keyEnd = before.size() - 3;  // where the key's closing quote must stand
  for (++i; i < keyEnd; ++i) {
    if (before[i] == '\\') {
      ++i;  // the escaped character, whatever it is
    } else if (before[i] == '"') {
      return false;
    }
  }
  // An escape right before keyEnd carries i past it, so a key whose last quote is escaped is
  // refused: in "a\": the quote is at 3 and i ends at 4.
  return i == keyEnd && before[keyEnd] == '"';
}

std::string sha256Hex(std::string_view bytes) {
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int length = 0;
  // A digest failure shows as "?" and does not stop the comparison.
  if (EVP_Digest(bytes.data(), bytes.size(), digest.data(), &length, EVP_sha256(), nullptr) != 1) return "?";
  std::string hex;
  hex.reserve(2 * length);
  for (unsigned int i = 0; i < length; ++i) {
    hex += kHex[digest[i] >> 4];
    hex += kHex[digest[i] & 0xF];
  }
  return hex;
}

/// True when the DER SEQUENCE header at the start of `bytes` gives a length
/// that covers exactly the rest (or, indefinite, the rest ends with 00 00).
bool isWholeSequence(std::string_view bytes) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  if (bytes.size() < 2 || p[0] != 0x30) return false;
  const std::size_t first = p[1];
  // Short form: the second byte is the length itself, so 30 03 needs exactly 5 bytes in all.
  if (first < 0x80) return bytes.size() == 2 + first;
  // Indefinite form. The minimum of 4 keeps the two closing zero bytes from overlapping the two
  // header bytes.
  if (first == 0x80) return bytes.size() >= 4 && p[bytes.size() - 1] == 0 && p[bytes.size() - 2] == 0;
  // Long form: the low seven bits count the length bytes. 30 82 01 00 has 2 of them, giving 256,
  // so the whole must be 260 bytes. More than 4 are refused, which keeps the shift below within 32
  // bits.
  const std::size_t digits = first & 0x7F;
  if (digits > 4 || bytes.size() < 2 + digits) return false;
  std::size_t length = 0;
  for (std::size_t i = 0; i < digits; ++i) length = length << 8 | p[2 + i];
  return bytes.size() - 2 - digits == length;
}

void appendHexByte(std::string& out, unsigned char byte) {
  out += "\\x";
  out += kUpperHex[byte >> 4];
  out += kUpperHex[byte & 0xF];
}

/// Appends `bytes` as printableExcerpt shows them.
void appendPrintable(std::string& out, std::string_view bytes) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t size = bytes.size();
  for (std::size_t i = 0; i < size;) {
    const unsigned char c = p[i];
    // A backslash ends a plain run because it is doubled below; otherwise a literal \x41 in the
    // document would look like an escaped byte.
    if (c >= 0x20 && c < 0x7F && c != '\\') {
      std::size_t run = i + 1;
      while (run < size && p[run] >= 0x20 && p[run] < 0x7F && p[run] != '\\') ++run;
      out.append(bytes.data() + i, run - i);
      i = run;
      continue;
    }
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      default: {
        // A length of 0 means no well-formed sequence starts here, and the byte is escaped alone.
        // Code points U+0080 to U+009F are control characters and are escaped too: C2 85 comes out
        // as \xC2\x85.
        const std::size_t length = c >= 0x80 ? text::wellFormedLength(p + i, size - i) : 0;
        if (length > 0 && text::codePointOf(p + i, length) >= 0xA0) {
          out.append(bytes.data() + i, length);
          i += length;
          // This continues the for loop, not the switch, and so skips the ++i below: i already
          // stands after the whole character.
          continue;
        }
        appendHexByte(out, c);
      }
    }
    ++i;
  }
}

/// The decoded side, its excerpt aside.
DecodedSide describe(std::string_view bytes) {
  DecodedSide side;
  side.kind = documentKind(bytes);
  side.size = bytes.size();
  side.sha256 = sha256Hex(bytes);
  return side;
}

}  // namespace

std::string_view base64ValueOf(std::string_view line) {
  // The line feed goes first, because the comma stands before it.
  if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
  if (!line.empty() && line.back() == ',') line.remove_suffix(1);
  // The 2 is for the quotes, so a line needs at least 258 characters here. That also keeps the
  // size - 2 below from wrapping.
  if (line.size() < kOpaqueValueLength + 2 || line.back() != '"') return {};
  // The alphabet has neither quotes nor backslashes: the value opens at the
  // last quote before its closing one.
  const std::size_t open = line.find_last_of('"', line.size() - 2);
  if (open == std::string_view::npos) return {};
  // In a line of 300 characters with the opening quote at 10, the value is the 288 characters from
  // 11 to 298, and the closing quote is at 299.
  const std::string_view value = line.substr(open + 1, line.size() - open - 2);
  if (value.size() < kOpaqueValueLength || !isBase64Text(value)) return {};
  return isMemberStart(line.substr(0, open)) ? value : std::string_view();
}

DocumentKind documentKind(std::string_view bytes) {
  // substr clamps its length, so input shorter than the signature, even empty input, just compares
  // unequal.
  if (bytes.substr(0, 5) == "%PDF-") return DocumentKind::kPdf;
  if (isWholeSequence(bytes)) return DocumentKind::kDer;
  std::string_view rest = bytes.substr(0, 3) == "\xEF\xBB\xBF" ? bytes.substr(3) : bytes;
  const std::size_t start = rest.find_first_not_of(" \t\r\n");
  if (start != std::string_view::npos && rest[start] == '<') return DocumentKind::kXml;
  return DocumentKind::kOther;
}

const char* documentKindName(DocumentKind kind) {
  switch (kind) {
    case DocumentKind::kPdf: return "PDF document";
    case DocumentKind::kXml: return "XML document";
    case DocumentKind::kDer: return "DER document (ASN.1 SEQUENCE)";
    case DocumentKind::kOther: break;
  }
  return "binary data";
}

std::string printableExcerpt(std::string_view document, std::size_t offset) {
  // Offset 100 starts the excerpt at 60; an offset of 40 or less starts it at 0, where the
  // unsigned subtraction would otherwise wrap.
  std::size_t start = offset > kExcerptReach ? offset - kExcerptReach : 0;
  // A UTF-8 character has at most three continuation bytes; the bound keeps binary data full of
  // such bytes from widening the excerpt further.
  for (int back = 0; back < 3 && start > 0 && text::isContinuationByte(document[start]); ++back) --start;
  std::size_t end = std::min(document.size(), offset + kExcerptReach);
  // end is exclusive: a continuation byte at end belongs to a character already begun, so the
  // excerpt grows to finish it.
  for (int on = 0; on < 3 && end < document.size() && text::isContinuationByte(document[end]); ++on) ++end;
  std::string out;
  // One byte becomes at most four characters, as in \xHH, so this reserve covers the worst case.
  out.reserve(4 * (end - start) + 2 * kEllipsis.size());
  if (start > 0) out += kEllipsis;
  appendPrintable(out, document.substr(start, end - start));
  if (end < document.size()) out += kEllipsis;
  return out;
}

std::optional<DecodedDifference> decodedDifference(std::string_view expectedLine, std::string_view actualLine,
                                                   std::size_t expectedNumber, std::size_t actualNumber) {
  const std::string_view expectedValue = base64ValueOf(expectedLine);
  const std::string_view actualValue = base64ValueOf(actualLine);
  if (expectedValue.empty() || actualValue.empty()) return std::nullopt;
  const common::Result<std::string> expected = text::decodeBase64(expectedValue);
  if (!expected.ok()) return std::nullopt;
  const common::Result<std::string> actual = text::decodeBase64(actualValue);
  if (!actual.ok()) return std::nullopt;

  DecodedDifference difference;
  difference.expectedLine = expectedNumber;
  difference.actualLine = actualNumber;
  difference.expected = describe(expected.value());
  difference.actual = describe(actual.value());
  if (difference.expected.kind == DocumentKind::kOther && difference.actual.kind == DocumentKind::kOther) {
    return std::nullopt;
  }
  // These views point into the decoded strings above, which live until the return; the excerpts
  // are copies, so the result keeps no view of them.
  const std::string_view a = expected.value();
  const std::string_view b = actual.value();
  // The four-iterator mismatch stops at the end of the shorter side: "abc" against "abcd" gives 3.
  const std::size_t offset = static_cast<std::size_t>(std::mismatch(a.begin(), a.end(), b.begin(), b.end()).first - a.begin());
  // When both sides end at the offset the bytes are equal, and no difference is recorded. That can
  // happen in a changed pair, for instance when just the key or the trailing comma differs.
  if (offset < a.size() || offset < b.size()) {
    difference.firstDifference = offset;
    difference.expected.around = printableExcerpt(a, offset);
    difference.actual.around = printableExcerpt(b, offset);
  }
  return difference;
}

std::vector<DecodedDifference> decodedDifferences(std::string_view expected, std::string_view actual) {
  std::vector<DecodedDifference> found;
  const std::vector<std::string_view> a = splitLines(expected);
  const std::vector<std::string_view> b = splitLines(actual);
  // Most mismatches hold no line long enough for a long base64 value: those
  // cost no diff here.
  const auto longEnough = [](std::string_view line) { return line.size() >= kOpaqueValueLength + 2; };
  // One side without a long line is enough to stop, since a pair needs a value on both.
  if (std::none_of(a.begin(), a.end(), longEnough) || std::none_of(b.begin(), b.end(), longEnough)) return found;
  for (const ChangedRun& run : changedRuns(a, b, 3)) {
    // Lines are paired by position within a change. If it replaces 3 golden lines with 2 response
    // lines, two pairs are compared and the third golden line is left out.
    const std::size_t pairs = std::min(run.a1 - run.a0, run.b1 - run.b0);
    for (std::size_t t = 0; t < pairs; ++t) {
      std::optional<DecodedDifference> difference =
          decodedDifference(a[run.a0 + t], b[run.b0 + t], run.a0 + t + 1, run.b0 + t + 1);
      if (difference) found.push_back(std::move(*difference));
    }
  }
  return found;
}

std::vector<std::string> decodedDifferenceLines(const DecodedDifference& difference) {
  const auto side = [](const char* label, const DecodedSide& decoded) {
    return std::string(label) + documentKindName(decoded.kind) + ", " + std::to_string(decoded.size) +
           " bytes, SHA-256 " + decoded.sha256;
  };
  std::vector<std::string> lines;
  lines.push_back("the values of golden line " + std::to_string(difference.expectedLine) + " and response line " +
                  std::to_string(difference.actualLine) + ", decoded from base64:");
  lines.push_back(side("  golden:   ", difference.expected));
  lines.push_back(side("  response: ", difference.actual));
  // Without a difference both excerpts are empty and the optional holds no offset, so this must
  // return before the lines below read them.
  if (!difference.firstDifference) {
    lines.push_back("  the decoded bytes are the same");
    return lines;
  }
  lines.push_back("  first difference at byte " + std::to_string(*difference.firstDifference) + ":");
  lines.push_back("  golden:   " + difference.expected.around);
  lines.push_back("  response: " + difference.actual.around);
  return lines;
}

}  // namespace golden
