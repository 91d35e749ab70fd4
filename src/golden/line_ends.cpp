#include "golden/line_ends.h"

#include <cstring>

namespace golden {

void readCrLfAsLf(std::string& text) {
  const char* carriageReturn = static_cast<const char*>(std::memchr(text.data(), '\r', text.size()));
  if (carriageReturn == nullptr) return;
  // One pass from the first CR on, each byte moved at most once.
  std::size_t out = static_cast<std::size_t>(carriageReturn - text.data());
  for (std::size_t in = out; in < text.size(); ++in) {
    if (text[in] == '\r' && in + 1 < text.size() && text[in + 1] == '\n') continue;
    text[out++] = text[in];
  }
  text.resize(out);
}

}  // namespace golden
