/*
 * Splits the option text at its first "=" and compiles the two halves as paths, request side
 * first, so when both are wrong the error names the request path.
 */
#include "config/correlation.h"

#include <utility>

#include "config/quoted_text.h"

namespace config {
namespace {

common::Result<ResponsePath> onePath(std::string_view text) {
  common::Result<ResponsePath> path = compileResponsePath(text);
  if (!path.ok()) return common::Error{"the path " + quotedText(text) + " " + path.message()};
  for (const PathSegment& segment : path.value().segments) {
    // Pairing compares single values, so a path that could select several is refused here,
    // although it compiles.
    if (segment.any) return common::Error{"the path " + quotedText(text) + " names more than one value (a *)"};
  }
  return path;
}

}  // namespace

common::Result<Correlation> compileCorrelation(std::string_view text) {
  // From "a=b=c" the halves are "a" and "b=c".
  const std::size_t equals = text.find('=');
  if (equals == std::string_view::npos) return common::Error{"not REQUEST_PATH=RESPONSE_PATH (no =)"};
  common::Result<ResponsePath> request = onePath(text.substr(0, equals));
  if (!request.ok()) return request.error();
  common::Result<ResponsePath> response = onePath(text.substr(equals + 1));
  if (!response.ok()) return response.error();
  return Correlation{std::move(request).value(), std::move(response).value()};
}

}  // namespace config
