// Choosing which catalogue entries a run runs (-run), and which ids another
// expression selects (-accept), by one rule.
#pragma once

#include <regex>
#include <string>
#include <vector>

#include "driver/catalogue.h"

namespace driver {

/// True when the ECMAScript regular expression `expression` matches `id`
/// anywhere (a search, not a whole match). An id too complex for the
/// library to match against counts as not matched.
bool idMatches(const std::string& id, const std::regex& expression);

/// Keeps, in order, the entries whose id `filter` matches (idMatches). An
/// empty filter keeps every entry; so does one that does not compile (the
/// option parser has refused those already).
void selectTests(std::vector<TestMessage>& messages, const std::string& filter);

}  // namespace driver
