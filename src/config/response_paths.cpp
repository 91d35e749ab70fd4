/*
 * Turns the written form of response paths into segment lists in two passes. The list function
 * looks only for plain commas and hands each piece on with its escapes still in place; the
 * single-path function then splits at plain dots and resolves the escapes. Both step over the
 * character after a backslash, so they agree on what is plain. The first fault ends the work with
 * an error and no partial result.
 */
#include "config/response_paths.h"

#include <utility>

#include "config/quoted_text.h"

namespace config {
namespace {

bool isEscapable(char c) { return c == '.' || c == '*' || c == ',' || c == '\\'; }

}  // namespace

common::Result<ResponsePath> compileResponsePath(std::string_view text) {
  if (text.empty()) return common::Error{"is empty"};
  ResponsePath path;
  path.text = std::string(text);
  PathSegment segment;
  bool plainStar = false;  // the segment holds an unescaped '*'
  bool escapedAny = false;  // the segment holds an escape (so it is a key)
  // Runs at each plain dot and once more after the last character, so a leading, trailing or
  // doubled dot is refused as an empty segment.
  auto finishSegment = [&]() -> common::Status {
    if (segment.key.empty() && !escapedAny) return common::Error{"has an empty segment"};
    if (plainStar) {
      // The key must be the star alone: "a*" and "**" fail here, while "\*" never sets plainStar
      // and stays an ordinary key.
      if (segment.key != "*" || escapedAny) {
        return common::Error{"has a * inside a key (write \\* for a star in a key)"};
      }
      segment.any = true;
      segment.key.clear();
    }
    path.segments.push_back(std::move(segment));
    // The move leaves the old value unspecified, so the next segment starts from a fresh one.
    segment = PathSegment();
    plainStar = false;
    escapedAny = false;
    return common::Status();
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\\') {
      if (i + 1 == text.size()) return common::Error{"ends with a lone backslash"};
      const char next = text[++i];
      if (!isEscapable(next)) {
        return common::Error{"has a backslash before " + quotedText(std::string_view(&next, 1)) +
                             " (the escapes are \\. \\* \\, and \\\\)"};
      }
      segment.key.push_back(next);
      escapedAny = true;
    } else if (c == '.') {
      if (common::Status status = finishSegment(); !status.ok()) return status.error();
    } else {
      if (c == '*') plainStar = true;
      segment.key.push_back(c);
    }
  }
  if (common::Status status = finishSegment(); !status.ok()) return status.error();
  return path;
}

common::Result<ResponsePaths> compileResponsePathList(std::string_view list) {
  ResponsePaths paths;
  if (list.empty()) return paths;
  std::size_t start = 0;
  for (std::size_t i = 0;; ++i) {
    if (i < list.size() && list[i] == '\\') {
      // The escaped character, a comma included, belongs to the path (a
      // backslash at the very end is left for the path to refuse).
      if (i + 1 < list.size()) ++i;
      continue;
    }
    // The end of the list counts as a separator too, so the last path is compiled inside the loop.
    // For "a\,b,c" the cuts fall at 4 and 6, giving "a\,b" and "c".
    if (i < list.size() && list[i] != ',') continue;
    const std::string_view text = list.substr(start, i - start);
    if (text.empty()) return common::Error{"a comma leaves an empty path (at an end, or two in a row)"};
    common::Result<ResponsePath> path = compileResponsePath(text);
    if (!path.ok()) return common::Error{"the path " + quotedText(text) + " " + path.message()};
    paths.push_back(std::move(path).value());
    if (i >= list.size()) break;
    start = i + 1;
  }
  return paths;
}

}  // namespace config
