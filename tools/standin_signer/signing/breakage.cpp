#include "signing/breakage.h"

#include <array>
#include <utility>

namespace standin::signing {

std::optional<Breakage> breakageNamed(std::string_view name) {
  static constexpr std::array kNames = {
      std::pair{"content", Breakage::kContent},     std::pair{"revision", Breakage::kRevision},
      std::pair{"key", Breakage::kKey},             std::pair{"authority", Breakage::kAuthority},
      std::pair{"expired", Breakage::kExpired},     std::pair{"range", Breakage::kRange},
      std::pair{"partial", Breakage::kPartial},     std::pair{"base64", Breakage::kBase64},
  };
  for (const auto& [known, breakage] : kNames) {
    if (name == known) return breakage;
  }
  return std::nullopt;
}

}  // namespace standin::signing
