// Texts shown cut: the start of a long text, never half a character, and a
// mark that says how long the whole text was.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace text {

/// Appends "\u2026 (cut: N bytes)": the mark that follows the start of a text
/// of `bytes` bytes that was cut.
void appendCutMark(std::string& out, std::size_t bytes);

/// Appends `text` whole when it holds at most `limit` bytes; else its
/// prefixLength(text, limit) first bytes and appendCutMark. True when cut.
bool appendCutText(std::string& out, std::string_view text, std::size_t limit);

}  // namespace text
