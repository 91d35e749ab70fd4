// A parse handler that builds the value model, without recursion, so that any
// nesting the tokenizer accepts is built on a flat stack.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/parser.h"
#include "json/value.h"

namespace json::detail {

class ValueBuilder : public ParseHandler {
 public:
  /// How numbers are kept: as doubles (requests) or as their text (responses).
  enum class Numbers { kDouble, kText };

  explicit ValueBuilder(Numbers numbers) : numbers_(numbers) {}

  void beginObject() override;
  void key(std::string_view rawBody, bool plain) override;
  void endObject() override;
  void beginArray() override;
  void endArray() override;
  void string(std::string_view rawBody, bool plain) override;
  common::Status number(std::string_view text) override;
  void literal(Literal literal) override;

  /// The completed top-level value. REQUIRES: the parse succeeded.
  Value take() { return std::move(*result_); }

 private:
  struct Open {
    Value container;  // an Array or an Object
    std::string key;  // in an object: the key of the member being read
  };

  void add(Value value);
  void close();

  Numbers numbers_;
  std::vector<Open> open_;
  std::optional<Value> result_;
};

}  // namespace json::detail
