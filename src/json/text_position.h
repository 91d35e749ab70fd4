// Where a byte of a text file stands as an editor shows it: its line and
// column. Computed only when a message needs it, by counting from the start.
#pragma once

#include <cstddef>
#include <string_view>

namespace json {

/// The UTF-8 byte-order mark that some Windows editors write at the start of a file.
inline constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

/// A 1-based line and column.
struct TextPosition {
  std::size_t line = 1;    ///< 1 + the line feeds before the byte.
  std::size_t column = 1;  ///< 1 + the characters between the line's start and the byte.
};

/// The position of byte `offset` of `text` (an offset past the end gives the
/// position just after the last byte). Only a line feed ends a line, so a
/// CR LF pair ends one line. Columns count characters: each well-formed UTF-8
/// sequence is one, and so is each byte outside one (it reads as one U+FFFD)
/// and a tab; a byte-order mark at the start of the text counts as none. An
/// offset inside a sequence gives the column of its character.
TextPosition textPosition(std::string_view text, std::size_t offset);

}  // namespace json
