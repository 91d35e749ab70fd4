// Quoting of strings and scalars in the wire form and the golden form.
#pragma once

#include <string>
#include <string_view>

#include "json/value.h"

namespace json::detail {

/// Whether <, > and & are escaped (wire form) or written as they are
/// (golden form).
enum class HtmlCharacters { kEscape, kKeep };

/// Appends `text` between double quotes: \" and \\; \b \f \n \r \t; other
/// characters below U+0020 as \u00xx in lower-case hex; U+2028 and U+2029 as
/// \u2028 and \u2029; <, > and & as \u003c, \u003e and \u0026 when asked;
/// every other byte unchanged.
void appendQuoted(std::string& out, std::string_view text, HtmlCharacters html);

/// Appends the JSON text of a scalar: null, true, false, a number (a double in
/// the wire number form, a number text as it is) or a quoted string. Arrays
/// and objects append nothing: the writers' walk opens them itself.
void appendScalar(std::string& out, const Value& value, HtmlCharacters html);

}  // namespace json::detail
