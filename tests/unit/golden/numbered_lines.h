// Texts of numbered lines, which the diff tests compare.
#pragma once

#include <string>

namespace golden_test {

/// The lines "first\n" to "last\n".
inline std::string numbers(int first, int last) {
  std::string text;
  for (int n = first; n <= last; ++n) text += std::to_string(n) + "\n";
  return text;
}

}  // namespace golden_test
