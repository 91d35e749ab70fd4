// Telling a UTF-16 file from the UTF-8 the harness reads: Windows PowerShell
// 5's ">" and Notepad's "Unicode" save text as UTF-16, which no UTF-8 reader
// makes sense of. Only the first bytes are looked at.
#pragma once

#include <optional>
#include <string_view>

namespace text {

/// A text found to be UTF-16: its byte order and whether it starts with a
/// byte-order mark.
struct Utf16Signs {
  bool bigEndian = false;
  bool byteOrderMark = false;
};

/// The signs of UTF-16 in `bytes`, or nullopt when it shows none. A text is
/// UTF-16 when it starts with the mark FF FE (little-endian) or FE FF
/// (big-endian), or when, in its first 32 bytes, NUL bytes stand only at odd
/// offsets (little-endian) or only at even ones (big-endian), in at least
/// half of the byte pairs: the pattern of ASCII text in UTF-16. UTF-8 text
/// that JSON allows holds no NUL byte, so none of it is taken for UTF-16.
std::optional<Utf16Signs> utf16Signs(std::string_view bytes);

}  // namespace text
