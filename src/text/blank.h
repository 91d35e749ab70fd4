// Blank text: spaces, tabs, line feeds and carriage returns only. A message
// of blanks is no answer, and worth no line in a log.
#pragma once

#include <string_view>

namespace text {

/// True when `text` holds nothing but spaces, tabs, line feeds and carriage returns.
inline bool isBlank(std::string_view text) { return text.find_first_not_of(" \t\r\n") == std::string_view::npos; }

}  // namespace text
