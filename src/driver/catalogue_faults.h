// How a catalogue that does not load says where the fault is: the file, and
// for a fault at a place in it the line, the column and the entry that holds
// it; and a catalogue saved as UTF-16, named as such with the fix.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace driver {

/// Where the fault at byte `offset` of the catalogue `text`, read from
/// `path`, stands: "PATH, line L, column C" (json/text_position.h), then
/// ", entry #N" when it is in the `entry`-th entry of the list (1-based; 0
/// for none), then ` (id "ID")` when that entry has an id (quoted as
/// config/quoted_text.h does).
std::string faultPlace(std::string_view path, std::string_view text, std::size_t offset, std::size_t entry,
                       std::string_view id);

/// When `text` shows the signs of UTF-16 (text/utf16_signs.h), the whole
/// description, e.g. "PATH is UTF-16 text (little-endian, with a byte-order
/// mark); save it as UTF-8"; otherwise nullopt.
std::optional<std::string> utf16Fault(std::string_view path, std::string_view text);

}  // namespace driver
