#include "golden/ignored_values.h"

#include <string>
#include <vector>

namespace golden {
namespace {

using Segments = std::vector<config::PathSegment>;

std::size_t ignoreIn(json::Value& value, const Segments& segments, std::size_t next);

/// Applies segments[next...] to `child`, a member or element matched by the
/// segment before.
std::size_t ignoreAt(json::Value& child, const Segments& segments, std::size_t next) {
  if (next == segments.size()) {
    child = json::Value(std::string(kIgnoredValue));
    return 1;
  }
  return ignoreIn(child, segments, next);
}

std::size_t ignoreInObject(json::Object& object, const Segments& segments, std::size_t next) {
  const config::PathSegment& segment = segments[next];
  if (!segment.any) {
    const auto found = object.find(segment.key);
    return found == object.end() ? 0 : ignoreAt(found->second, segments, next + 1);
  }
  std::size_t replaced = 0;
  for (auto& member : object) replaced += ignoreAt(member.second, segments, next + 1);
  return replaced;
}

/// Applies segments[next...] to the members or elements of `value`.
std::size_t ignoreIn(json::Value& value, const Segments& segments, std::size_t next) {
  if (value.isObject()) return ignoreInObject(value.asObject(), segments, next);
  if (!value.isArray() || !segments[next].any) return 0;
  std::size_t replaced = 0;
  for (json::Value& element : value.asArray()) replaced += ignoreAt(element, segments, next + 1);
  return replaced;
}

}  // namespace

std::size_t ignoreValues(json::MaybeObject& response, const config::ResponsePaths& paths) {
  if (!response) return 0;
  std::size_t replaced = 0;
  for (const config::ResponsePath& path : paths) {
    if (!path.segments.empty()) replaced += ignoreInObject(*response, path.segments, 0);
  }
  return replaced;
}

}  // namespace golden
