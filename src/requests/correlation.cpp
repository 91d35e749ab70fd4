/*
 * Turns the value at a path into a string key, so that a value sent and a value echoed can be
 * compared as strings. correlationKey walks the path and hands what it finds to keyOf.
 */
#include "requests/correlation.h"

#include <charconv>

#include "json/value_path.h"
#include "json/writer.h"

namespace requests {
namespace {

/// A number's key: the shortest text of its double.
std::string numberKey(double value) {
  // The prefixes keep kinds apart: the number 1 becomes "n1" and the string "1" becomes "s1".
  std::string key = "n";
  json::appendWireNumber(key, value);
  return key;
}

std::optional<std::string> keyOf(const json::Value& value) {
  switch (value.kind()) {
    case json::Value::Kind::kString:
      return "s" + value.asString();
    case json::Value::Kind::kDouble:
      return numberKey(value.asDouble());
    case json::Value::Kind::kNumberText: {
      const std::string& text = value.asNumberText().text;
      double number = 0;
      const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
      // A number beyond a double's range keys by its text.
      if (error != std::errc() || end != text.data() + text.size()) return "t" + text;
      return numberKey(number);
    }
    case json::Value::Kind::kBool:
      return value.asBool() ? "true" : "false";
    case json::Value::Kind::kNull:
      return "null";
    case json::Value::Kind::kArray:
    case json::Value::Kind::kObject:
      return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> correlationKey(const json::MaybeObject& object, const config::ResponsePath& path) {
  if (!object) return std::nullopt;
  std::optional<std::string> key;
  // Each value visited overwrites the key, so the last one decides; if that is an array or an
  // object, there is no key.
  json::forEachValueAt(*object, path.segments, [&key](const json::Value& value) { key = keyOf(value); });
  return key;
}

}  // namespace requests
