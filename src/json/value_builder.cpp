/*
 * Turns parse events into a value tree on a stack of open containers. A begin event pushes a
 * frame, and each finished value goes through add() into the innermost frame, or becomes the
 * result when none is open. An end event pops its frame and adds the container to its parent in
 * the same way.
 */
#include "json/value_builder.h"

#include <utility>

#include "json/number_parse.h"
#include "json/string_decoder.h"

namespace json::detail {

void ValueBuilder::beginObject() { open_.push_back(Open{Value(Object{}), std::string()}); }

void ValueBuilder::key(std::string_view rawBody, bool plain) {
  // The key waits in the object's own frame, so nested objects read before its value is complete
  // cannot overwrite it.
  std::string& key = open_.back().key;
  if (plain) {
    key.assign(rawBody);
  } else {
    key.clear();
    appendDecodedString(key, rawBody);
  }
}

void ValueBuilder::endObject() { close(); }

void ValueBuilder::beginArray() { open_.push_back(Open{Value(Array{}), std::string()}); }

void ValueBuilder::endArray() { close(); }

void ValueBuilder::string(std::string_view rawBody, bool plain) {
  // A plain string (no escape, nothing beyond ASCII) is its own decoding.
  add(Value(plain ? std::string(rawBody) : decodeString(rawBody)));
}

common::Status ValueBuilder::number(std::string_view text) {
  if (numbers_ == Numbers::kText) {
    add(Value(NumberText{std::string(text)}));
    return common::Status::Ok();
  }
  // Only this form can fail; on an error nothing is added.
  common::Result<double> value = parseDouble(text);
  if (!value.ok()) return value.error();
  add(Value(value.value()));
  return common::Status::Ok();
}

void ValueBuilder::literal(Literal literal) {
  switch (literal) {
    case Literal::kNull: add(Value()); break;
    case Literal::kTrue: add(Value(true)); break;
    case Literal::kFalse: add(Value(false)); break;
  }
}

void ValueBuilder::add(Value value) {
  if (open_.empty()) {
    result_ = std::move(value);
    return;
  }
  // The key may be moved from, because key() assigns or clears it before the next member.
  Open& parent = open_.back();
  if (parent.container.isObject()) {
    // A later duplicate key replaces the earlier member.
    parent.container.asObject().insert_or_assign(std::move(parent.key), std::move(value));
  } else {
    parent.container.asArray().push_back(std::move(value));
  }
}

void ValueBuilder::close() {
  Value done = std::move(open_.back().container);
  // Popped before add(), which takes the last frame as the parent.
  open_.pop_back();
  add(std::move(done));
}

}  // namespace json::detail
