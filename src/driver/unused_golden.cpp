/*
 * Finds golden files on disk that no test reads, and words one warning line about them. The tests'
 * paths go into a set; each id found on disk is then turned into a path by the same function and
 * looked up there, so both sides are spelled alike.
 */
#include "driver/unused_golden.h"

#include <algorithm>
#include <unordered_set>

#include "config/run_files.h"
#include "driver/golden_listing.h"
#include "platform/paths.h"
#include "requests/golden_files.h"

namespace driver {
namespace {

constexpr std::size_t kNamedAtMost = 20;

}  // namespace

std::vector<std::string> unusedGoldenFiles(const config::RunSettings& settings,
                                           const std::vector<TestMessage>& messages) {
  std::unordered_set<std::string> used;
  used.reserve(messages.size());
  for (const TestMessage& message : messages) used.insert(requests::goldenFilePath(settings, message.ID));
  std::vector<std::string> unused;
  for (const std::string& id : listGoldenIds(settings.goldenFilesDir, config::goldenFileName("")).ids) {
    std::string path = requests::goldenFilePath(settings, id);
    if (!used.contains(path)) unused.push_back(std::move(path));
  }
  std::sort(unused.begin(), unused.end());
  return unused;
}

std::string unusedGoldenWarning(const std::vector<std::string>& paths) {
  if (paths.empty()) return "";
  std::string line = "Warning: golden files that no test uses: ";
  const std::size_t named = std::min(paths.size(), kNamedAtMost);
  for (std::size_t i = 0; i < named; ++i) {
    if (i > 0) line += ", ";
    line += paths[i];
  }
  // With 23 paths, 20 are named and " and 3 more" follows; with exactly 20 nothing is added.
  if (paths.size() > named) line += " and " + std::to_string(paths.size() - named) + " more";
  return line;
}

}  // namespace driver
