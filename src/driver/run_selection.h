// Choosing which catalogue entries a run runs (-run).
#pragma once

#include <string>
#include <vector>

#include "driver/catalogue.h"

namespace driver {

/// Keeps, in order, the entries whose id `filter` matches (config::IdFilter).
/// An empty filter keeps every entry; so does one that does not compile (the
/// option parser has refused those already).
void selectTests(std::vector<TestMessage>& messages, const std::string& filter);

}  // namespace driver
