// Paths into a JSON object: a list of segments from its top level, each an
// object key or "*", which stands for every member of an object and every
// element of an array at its level. How a path is written and compiled is
// config/response_paths.h's; this is how one is followed.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <type_traits>

#include "json/value.h"

namespace json {

/// One level of a path.
struct PathSegment {
  bool any = false;  ///< "*": every key or element at this level.
  std::string key;   ///< The key, escapes resolved (when not `any`).
  bool operator==(const PathSegment&) const = default;
};

namespace detail {

template <typename V, typename Visit>
void visitIn(V& value, std::span<const PathSegment> segments, Visit& visit);

/// Follows `segments` from the members of `object`.
template <typename O, typename Visit>
void visitInObject(O& object, std::span<const PathSegment> segments, Visit& visit) {
  const PathSegment& segment = segments.front();
  const std::span<const PathSegment> rest = segments.subspan(1);
  auto at = [&](auto& child) {
    if (rest.empty()) {
      visit(child);
    } else {
      visitIn(child, rest, visit);
    }
  };
  if (!segment.any) {
    const auto found = object.find(segment.key);
    if (found != object.end()) at(found->second);
    return;
  }
  for (auto& member : object) at(member.second);
}

template <typename V, typename Visit>
void visitIn(V& value, std::span<const PathSegment> segments, Visit& visit) {
  if (value.isObject()) {
    visitInObject(value.asObject(), segments, visit);
    return;
  }
  if (!value.isArray() || !segments.front().any) return;
  const std::span<const PathSegment> rest = segments.subspan(1);
  for (auto& element : value.asArray()) {
    if (rest.empty()) {
      visit(element);
    } else {
      visitIn(element, rest, visit);
    }
  }
}

}  // namespace detail

/// Calls `visit(value)` for every value that `segments` reach in `object`,
/// in order (members in key order). A key segment matches that member of an
/// object, exactly, and nothing in an array; "*" every member of an object
/// and every element of an array; nothing matches inside a text, a number,
/// a boolean or null. No segments reach nothing. `object` may be const
/// (visit gets const values) or not (visit may change them in place).
template <typename O, typename Visit>
void forEachValueAt(O& object, std::span<const PathSegment> segments, Visit&& visit) {
  static_assert(std::is_same_v<std::remove_const_t<O>, Object>);
  if (!segments.empty()) detail::visitInObject(object, segments, visit);
}

}  // namespace json
