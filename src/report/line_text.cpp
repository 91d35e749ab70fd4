#include "report/line_text.h"

#include "text/utf8.h"

namespace report {
namespace {

/// The characters shown escaped besides those below U+0080: the C1 controls
/// and the bidirectional formatting characters.
bool isEscaped(char32_t codePoint) {
  return (codePoint >= 0x80 && codePoint <= 0x9F) || codePoint == 0x200E || codePoint == 0x200F ||
         (codePoint >= 0x202A && codePoint <= 0x202E) || (codePoint >= 0x2066 && codePoint <= 0x2069);
}

/// Calls `piece(shown, characters, whole)` for each run of `text` as it is
/// shown, in order: plain runs as they are (`characters` counting their code
/// points; they may be cut between characters), and each escaped or replaced
/// character as its escape or U+FFFD (`whole`: never cut).
template <typename Piece>
void forEachShownPiece(std::string_view text, Piece&& piece) {
  static constexpr char kHex[] = "0123456789abcdef";
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  std::size_t plainStart = 0;
  std::size_t plainCharacters = 0;
  auto shownAs = [&](std::size_t at, std::size_t length, std::string_view shown, std::size_t characters) {
    if (at > plainStart) piece(text.substr(plainStart, at - plainStart), plainCharacters, false);
    piece(shown, characters, true);
    plainStart = at + length;
    plainCharacters = 0;
  };
  auto escapedAs = [&](std::size_t at, std::size_t length, char32_t codePoint) {
    const char escape[] = {'\\', 'u', kHex[(codePoint >> 12) & 0xf], kHex[(codePoint >> 8) & 0xf],
                           kHex[(codePoint >> 4) & 0xf], kHex[codePoint & 0xf]};
    shownAs(at, length, std::string_view(escape, sizeof escape), sizeof escape);
  };
  std::size_t i = 0;
  while (i < text.size()) {
    const unsigned char c = bytes[i];
    if (c >= 0x20 && c < 0x7f) {
      ++i;
      ++plainCharacters;
    } else if (c == '\n' || c == '\r' || c == '\t') {
      shownAs(i, 1, c == '\n' ? "\\n" : c == '\r' ? "\\r" : "\\t", 2);
      ++i;
    } else if (c < 0x80) {
      escapedAs(i, 1, c);
      ++i;
    } else if (const std::size_t length = text::wellFormedLength(bytes + i, text.size() - i); length == 0) {
      shownAs(i, 1, text::kReplacement, 1);
      ++i;
    } else {
      const char32_t codePoint = text::codePointOf(bytes + i, length);
      if (isEscaped(codePoint)) {
        escapedAs(i, length, codePoint);
      } else {
        ++plainCharacters;
      }
      i += length;
    }
  }
  if (text.size() > plainStart) piece(text.substr(plainStart), plainCharacters, false);
}

}  // namespace

void appendEscaped(std::string& out, std::string_view text) {
  out.reserve(out.size() + text.size());
  forEachShownPiece(text, [&](std::string_view piece, std::size_t, bool) { out += piece; });
}

std::string oneLine(std::string_view text, std::size_t limit) {
  constexpr std::string_view kCut = "...";
  const std::size_t keep = limit > kCut.size() ? limit - kCut.size() : 0;
  std::string out;
  std::size_t characters = 0;             // characters shown so far
  std::size_t cutAt = std::string::npos;  // size of `out` once it held `keep` characters
  forEachShownPiece(text, [&](std::string_view piece, std::size_t count, bool whole) {
    if (characters > limit) return;  // cut for sure: the rest is only counted past
    if (cutAt == std::string::npos && characters + count > keep) {
      cutAt = out.size() + (whole ? 0 : text::offsetOfCharacter(piece, keep - characters));
    }
    out += piece;
    characters += count;
  });
  if (characters <= limit) return out;
  out.resize(cutAt);
  out += kCut;
  return out;
}

}  // namespace report
