// Compiling response paths: how a path into a response is written (-ignore,
// and the "ignore" list of a catalogue entry, whose values the golden form
// ignores) and the compiled form it is matched in. Compiling only: applying
// the paths to a response is golden/ignored_values.h's.
//
// A path is a dot-separated list of segments, from the response's top level:
// "signature", "certificate.serialNumber", "timestamps.*.time". A segment is
// an object key, or "*" alone, which stands for every key of an object and
// every element of an array at its level. In a key, a backslash makes the
// next character plain: "\." is a dot, "\*" a star, "\," a comma and "\\" a
// backslash. Refused: an empty path, an empty segment, a backslash before any
// other character or at the end, and a star that is not a whole segment
// unescaped ("a*" must be written "a\*"). Nothing is trimmed.
//
// A -ignore value holds several paths separated by commas (a comma in a key
// is written "\,"); each text of an entry's "ignore" list is one path, in
// which a plain comma is part of a key too.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "json/value_path.h"

namespace config {

/// One level of a path.
using PathSegment = json::PathSegment;

/// A compiled path.
struct ResponsePath {
  std::string text;                   ///< As written (one path).
  std::vector<PathSegment> segments;  ///< At least one.
  bool operator==(const ResponsePath&) const = default;
};

using ResponsePaths = std::vector<ResponsePath>;

/// Compiles one path. The error says what is wrong, as the end of a sentence
/// about the path: "is empty", "has an empty segment", ...
common::Result<ResponsePath> compileResponsePath(std::string_view text);

/// Compiles a comma-separated list of paths (-ignore); the empty text is no
/// path at all. The error names the path: `the path "a..b" has an empty
/// segment`, or says that a comma leaves an empty path.
common::Result<ResponsePaths> compileResponsePathList(std::string_view list);

}  // namespace config
