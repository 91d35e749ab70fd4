/*
 * Finds the stored golden files that belong to none of the given ids and words a warning about
 * them. The paths in use go into a set first; each file listed under the directory is then looked
 * up in it.
 */
#include "golden/unused_files.h"

#include <algorithm>
#include <unordered_set>

#include "golden/file_names.h"
#include "golden/listing.h"

namespace golden {
namespace {

constexpr std::size_t kNamedAtMost = 20;

}  // namespace

std::vector<std::string> unusedGoldenFiles(const std::string& goldenDir, const std::vector<std::string_view>& ids) {
  std::unordered_set<std::string> used;
  used.reserve(ids.size());
  for (std::string_view id : ids) used.insert(goldenFilePath(goldenDir, id));
  std::vector<std::string> unused;
  for (const std::string& id : listGoldenIds(goldenDir, kGoldenSuffix).ids) {
    // Built by the same function as the set's entries, so equal ids give equal strings.
    std::string path = goldenFilePath(goldenDir, id);
    if (!used.contains(path)) unused.push_back(std::move(path));
  }
  std::sort(unused.begin(), unused.end());
  return unused;
}

std::string unusedGoldenWarning(const std::vector<std::string>& paths) {
  if (paths.empty()) return "";
  std::string line = "Warning: golden files that no test uses: ";
  // With 23 paths, 20 are named and the line ends in " and 3 more".
  const std::size_t named = std::min(paths.size(), kNamedAtMost);
  for (std::size_t i = 0; i < named; ++i) {
    if (i > 0) line += ", ";
    line += paths[i];
  }
  if (paths.size() > named) line += " and " + std::to_string(paths.size() - named) + " more";
  return line;
}

}  // namespace golden
