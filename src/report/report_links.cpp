#include "report/report_links.h"

#include <cstddef>
#include <vector>

#include "platform/paths.h"

namespace report {
namespace {

bool isSeparator(char c) { return c == '/' || c == platform::pathSeparator(); }

/// The segments of `path`; a leading separator gives an empty first one.
std::vector<std::string_view> segments(std::string_view path) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= path.size(); ++i) {
    if (i == path.size() || isSeparator(path[i])) {
      if (i > start || start == 0) parts.push_back(path.substr(start, i - start));
      start = i + 1;
    }
  }
  return parts;
}

/// Roots compare without case ("C:" and "c:" are one drive).
bool sameRoot(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

std::string joined(const std::vector<std::string_view>& parts, std::size_t from) {
  std::string out;
  for (std::size_t i = from; i < parts.size(); ++i) {
    if (i > from) out += '/';
    out.append(parts[i]);
  }
  return out;
}

}  // namespace

std::string relativeReference(std::string_view fromDir, std::string_view target) {
  const std::vector<std::string_view> from = segments(fromDir);
  const std::vector<std::string_view> to = segments(target);
  if (from.empty() || to.empty() || !sameRoot(from[0], to[0])) {
    std::string url = "file:///" + joined(to, 0);
    // "/home/x" gives an empty first segment: "file:////home/x" has one slash too many.
    if (!to.empty() && to[0].empty()) url = "file://" + joined(to, 0);
    return url;
  }
  std::size_t common = 1;
  while (common < from.size() && common < to.size() && from[common] == to[common]) ++common;
  std::string out;
  for (std::size_t i = common; i < from.size(); ++i) out += "../";
  out += joined(to, common);
  return out;
}

}  // namespace report
