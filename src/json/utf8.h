// UTF-8 helpers shared by the string decoder and the key matcher.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace json::detail {

/// The replacement character U+FFFD in UTF-8, which stands for every byte
/// that is not part of a well-formed sequence.
inline constexpr char kReplacement[] = "\xEF\xBF\xBD";

/// Length (1 to 4) of the complete, well-formed UTF-8 sequence that starts at
/// `p`, looking at no more than `available` bytes; 0 when none starts there
/// (a stray continuation byte, an invalid lead byte, an overlong form, an
/// encoded surrogate, a value above U+10FFFF, or a truncated sequence).
/// REQUIRES: available >= 1.
std::size_t wellFormedLength(const unsigned char* p, std::size_t available);

/// The longest prefix of `text` of at most `limit` bytes that does not end
/// inside a UTF-8 sequence (continuation bytes after the cut are left out
/// with the sequence they belong to).
std::size_t prefixLength(std::string_view text, std::size_t limit);

/// Appends "\u2026 (cut: N bytes)": the mark that follows the start of a text
/// of `bytes` bytes that was cut.
void appendCutMark(std::string& out, std::size_t bytes);

/// Appends `text` whole when it holds at most `limit` bytes; else its
/// prefixLength(text, limit) first bytes and appendCutMark. True when cut.
bool appendCutText(std::string& out, std::string_view text, std::size_t limit);

/// Appends the UTF-8 encoding of `codePoint`. REQUIRES: a scalar value
/// (at most U+10FFFF and not a surrogate).
void appendUtf8(std::string& out, char32_t codePoint);

}  // namespace json::detail
