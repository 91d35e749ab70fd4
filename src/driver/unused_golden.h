// Golden files that no test of the catalogue uses: left behind by a renamed
// or removed entry, they are named after a golden test run over the whole
// catalogue so that they can be removed.
#pragma once

#include <string>
#include <vector>

#include "config/settings.h"
#include "driver/catalogue.h"

namespace driver {

/// The paths of the golden files (".golden") under settings.goldenFilesDir
/// and its subdirectories whose path is no entry's goldenFilePath, in byte
/// order. Directories that cannot be read are passed over.
std::vector<std::string> unusedGoldenFiles(const config::RunSettings& settings,
                                           const std::vector<TestMessage>& messages);

/// "Warning: golden files that no test uses: P1, P2, ..." naming at most 20
/// paths, then " and N more" for the others; "" when `paths` is empty.
std::string unusedGoldenWarning(const std::vector<std::string>& paths);

}  // namespace driver
