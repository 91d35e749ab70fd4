// The document that a test's detached CMS signature signs, as its catalogue
// entry names it: a base64 text in the request ("signedContent": PATH) or a
// file ("signedContentFile": FILE).
#pragma once

#include <optional>
#include <string>

#include "config/response_paths.h"
#include "json/value.h"

namespace requests {

/// What the entry named, once looked for.
struct DetachedContent {
  std::optional<std::string> bytes;  ///< The document, when one was named and could be had.
  /// Why the named document could not be had, as a reason of the failed
  /// verification ("" when none was named, or it was had).
  std::string problem;
};

/// The base64 text at `path` in `request`, decoded. A path that reaches no
/// text, or a text that is not base64, is a problem that names the path.
DetachedContent detachedContentAt(const json::MaybeObject& request, const config::ResponsePath& path);

/// The bytes of the file at `path` (taken from the working directory); a
/// file that cannot be read is a problem that names it.
DetachedContent detachedContentOfFile(const std::string& path);

}  // namespace requests
