// The -run filter: an ECMAScript regular expression over test ids.
#pragma once

#include <regex>
#include <string_view>

#include "common/result.h"

namespace config {

/// Compiles `pattern` as an ECMAScript regular expression. Fails with the
/// reason when the standard library refuses it, and also when a repetition
/// count or a back-reference number has more than nine digits (the standard
/// library would read it with an integer overflow).
common::Result<std::regex> compileRunFilter(std::string_view pattern);

}  // namespace config
