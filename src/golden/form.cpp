#include "golden/form.h"

#include <cstddef>

#include "json/writer.h"

namespace golden {
namespace {

constexpr std::size_t kPunctuation = 8;  // quotes, ", ", ": ", line feed

std::size_t valueSizeHint(const json::Value& value, std::size_t depth);

/// Room for the golden form of an object nested `depth` levels deep: its
/// texts and number digits, plus quotes, indentation and punctuation. Escapes
/// may make the form longer; the hint only spares the buffer repeated growth.
std::size_t objectSizeHint(const json::Object& object, std::size_t depth) {
  std::size_t size = 2 * depth + kPunctuation;
  for (const auto& [key, member] : object)
    size += 2 * (depth + 1) + key.size() + kPunctuation + valueSizeHint(member, depth + 1);
  return size;
}

std::size_t valueSizeHint(const json::Value& value, std::size_t depth) {
  switch (value.kind()) {
    case json::Value::Kind::kString:
      return value.asString().size() + kPunctuation;
    case json::Value::Kind::kNumberText:
      return value.asNumberText().text.size() + kPunctuation;
    case json::Value::Kind::kArray: {
      std::size_t size = 2 * depth + kPunctuation;
      for (const json::Value& element : value.asArray())
        size += 2 * (depth + 1) + valueSizeHint(element, depth + 1);
      return size;
    }
    case json::Value::Kind::kObject:
      return objectSizeHint(value.asObject(), depth);
    default:
      return kPunctuation;  // null, true, false (doubles never come in responses)
  }
}

}  // namespace

std::string buildGoldenForm(const json::MaybeObject& response) {
  std::string form;
  form.reserve(response ? objectSizeHint(*response, 0) : kPunctuation);
  json::appendGoldenForm(form, response);
  return form;
}

}  // namespace golden
