/*
 * Overwrites each reached value in place and counts visits rather than distinct values, so a value
 * that two paths reach is counted twice.
 */
#include "golden/ignored_values.h"

#include <string>

#include "json/value_path.h"

namespace golden {

std::size_t ignoreValues(json::MaybeObject& response, const config::ResponsePaths& paths) {
  if (!response) return 0;
  std::size_t replaced = 0;
  for (const config::ResponsePath& path : paths) {
    json::forEachValueAt(*response, path.segments, [&replaced](json::Value& value) {
      value = json::Value(std::string(kIgnoredValue));
      ++replaced;
    });
  }
  return replaced;
}

}  // namespace golden
