/*
 * Fetches the document that a detached signature covers, from a base64 text in the request or from
 * a file. Both functions return a DetachedContent with either its bytes or its problem set, so
 * failures travel as text for the caller to report.
 */
#include "requests/detached_content.h"

#include <utility>

#include "platform/files.h"
#include "text/base64.h"

namespace requests {

DetachedContent detachedContentAt(const json::MaybeObject& request, const config::ResponsePath& path) {
  DetachedContent content;
  const std::string* text = nullptr;
  if (request) {
    json::forEachValueAt(*request, path.segments, [&](const json::Value& value) {
      // Values that are not strings are passed over; of several strings the last one counts.
      if (value.isString()) text = &value.asString();
    });
  }
  if (text == nullptr) {
    content.problem = "signedContent " + path.text + " names no text of the request";
    return content;
  }
  // The local variable `text` does not hide the namespace here, because a name before :: is looked
  // up among namespaces and types only.
  common::Result<std::string> decoded = text::decodeBase64(*text);
  if (!decoded.ok()) {
    content.problem = "signedContent " + path.text + " is not base64: " + decoded.message();
    return content;
  }
  content.bytes = std::move(decoded).value();
  return content;
}

DetachedContent detachedContentOfFile(const std::string& path) {
  DetachedContent content;
  common::Result<std::string> read = platform::readFile(path);
  if (!read.ok()) {
    content.problem = "signedContentFile " + path + " cannot be read: " + read.message();
    return content;
  }
  content.bytes = std::move(read).value();
  return content;
}

}  // namespace requests
