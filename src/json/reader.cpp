/*
 * Each reader here joins an Input, a ValueBuilder and a ParseOptions, runs parseValue over them,
 * and calls take() only once the status is ok, since the builder holds a finished value only then.
 * They differ in how numbers are kept, whether bytes may follow the value, and whether the top
 * level must be an object or null. The bodies are function try blocks, so a bad_alloc from any
 * step comes back as an error result.
 */
#include "json/reader.h"

#include <new>
#include <string>
#include <utility>

#include "json/input.h"
#include "json/parser.h"
#include "json/value_builder.h"

namespace json {

namespace {

const char* kindName(const Value& value) {
  switch (value.kind()) {
    case Value::Kind::kNull: return "null";
    case Value::Kind::kBool: return "a boolean";
    case Value::Kind::kDouble:
    case Value::Kind::kNumberText: return "a number";
    case Value::Kind::kString: return "a string";
    case Value::Kind::kArray: return "an array";
    case Value::Kind::kObject: return "an object";
  }
  return "a value";
}

/// The top-level value as an object or an absent one; any other kind fails.
common::Result<MaybeObject> toMaybeObject(Value value, const char* what) {
  // Null gives an empty optional, which stays distinct from {}, a present object with no members.
  if (value.isNull()) return MaybeObject();
  if (!value.isObject()) {
    return common::Error{std::string(what) + " is " + kindName(value) + ", not a JSON object"};
  }
  // The parameter is this function's own, so its map can be moved out instead of deep-copied.
  return MaybeObject(std::move(value.asObject()));
}

common::Error outOfMemory() { return common::Error{"out of memory", common::ErrorKind::kOutOfMemory}; }

}  // namespace

common::Result<MaybeObject> readRequest(std::string_view content) try {
  detail::Input input(content);
  detail::ValueBuilder builder(detail::ValueBuilder::Numbers::kDouble);
  detail::ParseOptions options;
  options.topLevelNumberMessage = "the request is a number, not a JSON object";
  options.requireEnd = true;
  common::Status status = detail::parseValue(input, builder, options);
  if (!status.ok()) return status.error();
  return toMaybeObject(builder.take(), "the request");
} catch (const std::bad_alloc&) {
  return outOfMemory();
}

common::Result<Value> readValue(std::string_view text) try {
  detail::Input input(text);
  detail::ValueBuilder builder(detail::ValueBuilder::Numbers::kText);
  detail::ParseOptions options;
  // topLevelNumberMessage stays null, so a bare 1.50 is accepted and kept as that text.
  options.requireEnd = true;
  common::Status status = detail::parseValue(input, builder, options);
  if (!status.ok()) return status.error();
  return builder.take();
} catch (const std::bad_alloc&) {
  return outOfMemory();
}

common::Result<MaybeObject> readResponse(ByteSource& source, std::string* rest) try {
  detail::Input input(source);
  detail::ValueBuilder builder(detail::ValueBuilder::Numbers::kText);
  detail::ParseOptions options;
  // A number can never be a valid response, and its end could only be seen
  // at a byte that may never come: fail at its first character.
  options.topLevelNumberMessage = "the response is a number, not a JSON object";
  options.requireEnd = false;
  common::Status status = detail::parseValue(input, builder, options);
  if (!status.ok()) return status.error();
  // Needs the finished parse, which leaves pos just after the value: if one piece held {}{"a",
  // rest becomes {"a". It is replaced even when the value then turns out to be, say, an array, but
  // left alone when the parse fails.
  if (rest != nullptr) rest->assign(input.data() + input.pos, input.size() - input.pos);
  return toMaybeObject(builder.take(), "the response");
} catch (const std::bad_alloc&) {
  return outOfMemory();
}

}  // namespace json
