/*
 * Cleans paths as text: cleanPath splits at separators, keeps a stack of elements and joins them
 * again, and joinPath hands its result to it. Since '/' also splits, output carries the platform's
 * separator throughout.
 */
#include "platform/paths.h"

#include <string>
#include <vector>

namespace platform {

bool isPathSeparator(char c) { return c == '/' || c == pathSeparator(); }

std::string cleanPath(std::string_view path) {
  if (path.empty()) return ".";
  const char sep = pathSeparator();
  const bool rooted = isPathSeparator(path.front());

  // Elements kept so far; leading ".." elements of a relative path are kept too.
  std::vector<std::string_view> kept;
  // Counts the ".." at the bottom of the stack, which a later ".." must not remove: "../a/../.."
  // keeps "..", adds and drops "a", then adds a second "..", giving "../..".
  std::size_t leadingDotDots = 0;
  std::size_t pos = 0;
  while (pos < path.size()) {
    std::size_t end = pos;
    while (end < path.size() && !isPathSeparator(path[end])) ++end;
    const std::string_view element = path.substr(pos, end - pos);
    pos = end + 1;
    if (element.empty() || element == ".") continue;
    if (element == "..") {
      if (kept.size() > leadingDotDots) {
        kept.pop_back();
      } else if (!rooted) {
        kept.push_back(element);
        ++leadingDotDots;
      }
      // Rooted: ".." at the root stays at the root.
      continue;
    }
    kept.push_back(element);
  }

  std::string out;
  if (rooted) out.push_back(sep);
  for (std::size_t i = 0; i < kept.size(); ++i) {
    if (i > 0) out.push_back(sep);
    out.append(kept[i]);
  }
  // Reached when a relative path cancels out, as "a/.." does.
  if (out.empty()) out.push_back('.');
  return out;
}

std::string joinPath(std::string_view dir, std::string_view name) {
  if (dir.empty() && name.empty()) return "";
  if (dir.empty()) return cleanPath(name);
  if (name.empty()) return cleanPath(dir);
  std::string joined(dir);
  // A doubled separator does no harm: "a/" and "/b" make "a///b", cleaned to "a/b".
  joined.push_back(pathSeparator());
  joined.append(name);
  return cleanPath(joined);
}

}  // namespace platform
