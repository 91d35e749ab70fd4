// UTF-8 as the harness reads and shows it: which bytes form well-formed
// sequences, where a text may be cut without splitting a character, and the
// replacement of every other byte by U+FFFD. Every module that looks inside
// UTF-8 text does it through these functions.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace text {

/// The replacement character U+FFFD in UTF-8, which stands for every byte
/// that is not part of a well-formed sequence.
inline constexpr char kReplacement[] = "\xEF\xBF\xBD";

/// True for a continuation byte (10xxxxxx): one that starts no character.
constexpr bool isContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

/// Length (1 to 4) of the complete, well-formed UTF-8 sequence that starts at
/// `p`, looking at no more than `available` bytes; 0 when none starts there
/// (a stray continuation byte, an invalid lead byte, an overlong form, an
/// encoded surrogate, a value above U+10FFFF, or a truncated sequence).
/// REQUIRES: available >= 1.
std::size_t wellFormedLength(const unsigned char* p, std::size_t available);

/// The code point of the well-formed sequence of `length` bytes at `p`.
/// REQUIRES: length == wellFormedLength(p, ...) and length > 0.
char32_t codePointOf(const unsigned char* p, std::size_t length);

/// The longest prefix of `text` of at most `limit` bytes that does not end
/// inside a UTF-8 sequence (continuation bytes after the cut are left out
/// with the sequence they belong to).
std::size_t prefixLength(std::string_view text, std::size_t limit);

/// Byte offset of character `n` (0-based; a character is a lead byte with
/// its continuation bytes) of `text`, or its size when it has no more than
/// `n` characters.
std::size_t offsetOfCharacter(std::string_view text, std::size_t n);

/// True when `text` has more than `limit` characters.
bool hasMoreCharactersThan(std::string_view text, std::size_t limit);

/// Appends the UTF-8 encoding of `codePoint`. REQUIRES: a scalar value
/// (at most U+10FFFF and not a surrogate).
void appendUtf8(std::string& out, char32_t codePoint);

/// Appends `bytes` with every byte that does not belong to a well-formed
/// UTF-8 sequence replaced by U+FFFD, one per byte (the rule the JSON readers
/// apply to strings). Linear; ASCII runs are copied in bulk.
void appendValidUtf8(std::string& out, std::string_view bytes);

}  // namespace text
