// createDirectories, the same steps on every platform: the path is taken
// apart lexically, and each missing level is made by the platform's own
// one-level createDirectory.
#include <optional>
#include <string>

#include "platform/files.h"
#include "platform/paths.h"

namespace platform {
namespace {

/// The directory to make before `path`: what comes before the separator
/// that opens its last element (a trailing separator belongs to no element).
/// Nothing when `path` is a bare name or its parent is a root or a drive
/// ("/", "C:", "C:\"), which are never made.
std::optional<std::string> parentToCreate(const std::string& path) {
  std::size_t end = path.size();
  while (end > 1 && isPathSeparator(path[end - 1])) --end;
  std::size_t elementStart = end;
  while (elementStart > 0 && !isPathSeparator(path[elementStart - 1])) --elementStart;
  // No separator, or only the root's before the element.
  if (elementStart <= 1) return std::nullopt;
  std::string parent = path.substr(0, elementStart - 1);
  if (pathsHaveDrives() && parent.back() == ':') return std::nullopt;
  return parent;
}

}  // namespace

common::Status createDirectories(const std::string& path, unsigned mode) {
  if (directoryExists(path)) return common::Status::Ok();
  if (const std::optional<std::string> parent = parentToCreate(path)) {
    common::Status made = createDirectories(*parent, mode);
    if (!made.ok()) return made;
  }
  return createDirectory(path, mode);
}

}  // namespace platform
