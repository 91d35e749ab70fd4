#include "golden/ignored_text.h"

#include <span>
#include <string_view>
#include <vector>

#include "golden/ignored_values.h"
#include "json/document_cursor.h"

namespace golden {

namespace {

using json::DocumentCursor;
using Remaining = std::span<const json::PathSegment>;  // never empty

/// The byte ranges of the values that the paths reach, in document order.
class ReachedValues {
 public:
  explicit ReachedValues(DocumentCursor& cursor) : cursor_(cursor) {}

  /// Walks the value at the cursor (consuming it), in which each of
  /// `remaining` is still to be followed.
  void walk(const std::vector<Remaining>& remaining) {
    const DocumentCursor::Token token = cursor_.peek();
    if (token == DocumentCursor::Token::kObject) {
      std::vector<Remaining> below;
      std::string key;
      cursor_.enterObject();
      while (cursor_.nextMember(key)) member(remaining, &key, below);
    } else if (token == DocumentCursor::Token::kArray) {
      std::vector<Remaining> below;
      cursor_.enterArray();
      while (cursor_.nextElement()) member(remaining, nullptr, below);
    } else {
      cursor_.skipValue();
    }
  }

  const std::vector<std::string_view>& values() const { return values_; }

 private:
  /// The member named `key` (an array element when null) at the cursor.
  void member(const std::vector<Remaining>& remaining, const std::string* key, std::vector<Remaining>& below) {
    below.clear();
    bool reached = false;
    for (const Remaining& path : remaining) {
      const json::PathSegment& segment = path.front();
      if (!segment.any && (key == nullptr || segment.key != *key)) continue;
      if (path.size() == 1) {
        reached = true;
      } else {
        below.push_back(path.subspan(1));
      }
    }
    if (reached) {
      values_.push_back(cursor_.skipValue());
    } else if (below.empty()) {
      cursor_.skipValue();
    } else {
      walk(below);  // which keeps its own list for the members below
    }
  }

  DocumentCursor& cursor_;
  std::vector<std::string_view> values_;
};

}  // namespace

std::size_t ignoreValuesInText(std::string& text, const config::ResponsePaths& paths) {
  if (paths.empty()) return 0;
  DocumentCursor cursor(text);
  if (!cursor.validate().ok() || cursor.peek() != DocumentCursor::Token::kObject) return 0;
  std::vector<Remaining> remaining;
  remaining.reserve(paths.size());
  for (const config::ResponsePath& path : paths) {
    if (!path.segments.empty()) remaining.emplace_back(path.segments);
  }
  ReachedValues reached(cursor);
  reached.walk(remaining);
  const std::vector<std::string_view>& values = reached.values();
  if (values.empty()) return 0;

  const std::string ignored = "\"" + std::string(kIgnoredValue) + "\"";
  std::string replaced;
  replaced.reserve(text.size() + values.size() * ignored.size());
  std::size_t copied = 0;
  for (std::string_view value : values) {
    const std::size_t start = static_cast<std::size_t>(value.data() - text.data());
    replaced.append(text, copied, start - copied);
    replaced += ignored;
    copied = start + value.size();
  }
  replaced.append(text, copied, std::string::npos);
  text = std::move(replaced);
  return values.size();
}

}  // namespace golden
