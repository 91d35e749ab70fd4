// Golden files that no test of the catalogue uses: left behind by a renamed
// or removed entry, they are named after a golden test run over the whole
// catalogue so that they can be removed.
#pragma once

#include <string>
#include <string_view>
#include <vector>


namespace golden {

/// The paths of the golden files (".golden") under `goldenDir` and its
/// subdirectories whose path is the goldenFilePath of none of `ids` (the
/// ids of the catalogue's entries), in byte order. Directories that cannot
/// be read are passed over.
std::vector<std::string> unusedGoldenFiles(const std::string& goldenDir, const std::vector<std::string_view>& ids);

/// "Warning: golden files that no test uses: P1, P2, ..." naming at most 20
/// paths, then " and N more" for the others; "" when `paths` is empty.
std::string unusedGoldenWarning(const std::vector<std::string>& paths);

}  // namespace golden
