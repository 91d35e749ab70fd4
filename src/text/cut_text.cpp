/*
 * Shortens long text for display: the cut point comes from prefixLength, and the mark follows only
 * when some bytes were left out.
 */
#include "text/cut_text.h"

#include "text/utf8.h"

namespace text {

void appendCutMark(std::string& out, std::size_t bytes) {
  out += "\u2026 (cut: ";
  out += std::to_string(bytes);
  out += " bytes)";
}

bool appendCutText(std::string& out, std::string_view text, std::size_t limit) {
  const std::size_t shown = prefixLength(text, limit);
  out.append(text.substr(0, shown));
  if (shown == text.size()) return false;
  appendCutMark(out, text.size());
  return true;
}

}  // namespace text
