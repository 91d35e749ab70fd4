// The generic JSON value model shared by requests, responses and golden files.
//
// Objects are std::map keyed by std::string: std::string compares as unsigned
// bytes, so members are always visited in ascending byte order of their UTF-8
// keys, at every depth, which is the order every writer needs.
// Numbers come in two forms: a double (requests) or the exact decimal text
// received (responses), so that 1.50 is never rewritten as 1.5.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace json {

class Value;
using Array = std::vector<Value>;
using Object = std::map<std::string, Value>;

/// A number kept as the exact text it had in the JSON source.
struct NumberText {
  std::string text;
  bool operator==(const NumberText&) const = default;
};

/// A top-level object that is absent when the JSON text was null.
using MaybeObject = std::optional<Object>;

/// One JSON value: null, true/false, a number (double or text), a string,
/// an array or an object.
class Value {
 public:
  enum class Kind { kNull, kBool, kDouble, kNumberText, kString, kArray, kObject };

  Value() = default;  // null
  Value(std::nullptr_t) {}
  Value(bool b) : data_(b) {}
  Value(double d) : data_(d) {}
  Value(NumberText n) : data_(std::move(n)) {}
  Value(std::string s) : data_(std::move(s)) {}
  Value(const char* s) : data_(std::string(s)) {}
  Value(Array a) : data_(std::move(a)) {}
  Value(Object o) : data_(std::move(o)) {}

  Value(const Value&) = default;
  Value(Value&&) = default;
  Value& operator=(const Value&) = default;
  Value& operator=(Value&&) = default;
  /// Takes nested arrays and objects apart one level at a time, so that
  /// destroying a deeply nested value never recurses as deep as its nesting.
  ~Value() {
    if (holdsContainers()) dismantle();
  }

  Kind kind() const { return static_cast<Kind>(data_.index()); }
  bool isNull() const { return kind() == Kind::kNull; }
  bool isBool() const { return kind() == Kind::kBool; }
  bool isString() const { return kind() == Kind::kString; }
  bool isArray() const { return kind() == Kind::kArray; }
  bool isObject() const { return kind() == Kind::kObject; }

  /// REQUIRES: the matching kind.
  bool asBool() const { return std::get<bool>(data_); }
  double asDouble() const { return std::get<double>(data_); }
  const NumberText& asNumberText() const { return std::get<NumberText>(data_); }
  const std::string& asString() const { return std::get<std::string>(data_); }
  std::string& asString() { return std::get<std::string>(data_); }
  const Array& asArray() const { return std::get<Array>(data_); }
  Array& asArray() { return std::get<Array>(data_); }
  const Object& asObject() const { return std::get<Object>(data_); }
  Object& asObject() { return std::get<Object>(data_); }

  bool operator==(const Value&) const = default;

 private:
  bool holdsContainers() const;
  void dismantle();
  void moveOutContainers(std::vector<Value>& pending);

  std::variant<std::nullptr_t, bool, double, NumberText, std::string, Array, Object> data_;
};

// Containers of values move them when they grow; a copy would be deep.
static_assert(std::is_nothrow_move_constructible_v<Value>);

inline bool Value::holdsContainers() const {
  auto isContainer = [](const Value& v) { return v.isArray() || v.isObject(); };
  if (const auto* array = std::get_if<Array>(&data_)) {
    for (const Value& element : *array) {
      if (isContainer(element)) return true;
    }
  } else if (const auto* object = std::get_if<Object>(&data_)) {
    for (const auto& member : *object) {
      if (isContainer(member.second)) return true;
    }
  }
  return false;
}

inline void Value::moveOutContainers(std::vector<Value>& pending) {
  auto take = [&pending](Value& v) {
    if (v.isArray() || v.isObject()) pending.push_back(std::exchange(v, Value()));
  };
  if (auto* array = std::get_if<Array>(&data_)) {
    for (Value& element : *array) take(element);
  } else if (auto* object = std::get_if<Object>(&data_)) {
    for (auto& member : *object) take(member.second);
  }
}

inline void Value::dismantle() {
  std::vector<Value> pending;
  moveOutContainers(pending);
  while (!pending.empty()) {
    Value next = std::exchange(pending.back(), Value());
    pending.pop_back();
    next.moveOutContainers(pending);
  }  // `next` holds no containers now, so its destruction stays shallow
}

/// The string stored under `key`, or nullptr when the key is missing or the
/// value is not a string. Exact, case-sensitive lookup.
inline const std::string* stringMember(const MaybeObject& object, const std::string& key) {
  if (!object) return nullptr;
  auto it = object->find(key);
  if (it == object->end() || !it->second.isString()) return nullptr;
  return &it->second.asString();
}

}  // namespace json
