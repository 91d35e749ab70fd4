#include "text/utf16_signs.h"

#include <algorithm>
#include <cstddef>

namespace text {

namespace {

/// The byte pairs looked at for the pattern of NUL bytes.
constexpr std::size_t kPairsLookedAt = 16;

}  // namespace

std::optional<Utf16Signs> utf16Signs(std::string_view bytes) {
  if (bytes.starts_with("\xFF\xFE")) return Utf16Signs{false, true};
  if (bytes.starts_with("\xFE\xFF")) return Utf16Signs{true, true};
  const std::size_t pairs = std::min(bytes.size() / 2, kPairsLookedAt);
  if (pairs == 0) return std::nullopt;
  std::size_t nulsAtEven = 0;
  std::size_t nulsAtOdd = 0;
  for (std::size_t i = 0; i < pairs; ++i) {
    nulsAtEven += bytes[2 * i] == '\0' ? 1 : 0;
    nulsAtOdd += bytes[2 * i + 1] == '\0' ? 1 : 0;
  }
  const std::size_t enough = (pairs + 1) / 2;  // half of the pairs, and at least one
  if (nulsAtEven == 0 && nulsAtOdd >= enough) return Utf16Signs{false, false};
  if (nulsAtOdd == 0 && nulsAtEven >= enough) return Utf16Signs{true, false};
  return std::nullopt;
}

}  // namespace text
