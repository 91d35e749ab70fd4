// Text from outside (the signer's error texts, failure causes) made safe to
// show on one line of a log, a terminal or a report: it can neither break the
// line, nor drive the terminal, nor reorder what follows it on screen.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace report {

/// Appends `text` with every control character (U+0000 to U+001F, U+007F to
/// U+009F) and every bidirectional formatting character (U+200E, U+200F,
/// U+202A to U+202E, U+2066 to U+2069) escaped: \n, \r and \t for those
/// three, \u and four lower-case hexadecimal digits for the rest (\u001b,
/// \u009b, \u202e). A byte that is not part of a well-formed UTF-8 sequence
/// becomes U+FFFD. Linear; plain runs are copied whole.
void appendEscaped(std::string& out, std::string_view text);

/// `text` escaped as appendEscaped does, on one line of at most `limit`
/// characters: a longer text is cut with "..." at its end, never inside a
/// character or an escape.
std::string oneLine(std::string_view text, std::size_t limit = 200);

}  // namespace report
