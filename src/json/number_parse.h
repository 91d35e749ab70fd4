// Conversion of a JSON number's text into a double.
#pragma once

#include <string_view>

#include "common/result.h"

namespace json::detail {

/// The double nearest to `text`, a number that matched the JSON grammar. A
/// magnitude too small for a double reads as zero of the number's sign; one
/// too large for a double is an error.
common::Result<double> parseDouble(std::string_view text);

}  // namespace json::detail
