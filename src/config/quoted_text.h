// Double-quoted rendering of a text for messages and the usage text.
#pragma once

#include <string>
#include <string_view>

namespace config {

/// `text` in double quotes: '"' and '\' escaped with a backslash; line feed,
/// tab and the other C escapes as \n \t \a \b \f \r \v; other control
/// characters and DEL as \xNN; bytes that are not valid UTF-8 as \xNN, one
/// by one; non-printing characters beyond ASCII (C1 controls, spaces other
/// than ' ', format characters, private use, non-characters) as \uNNNN or
/// \UNNNNNNNN; every other character kept as it is. Hex digits are lower case.
std::string quotedText(std::string_view text);

}  // namespace config
