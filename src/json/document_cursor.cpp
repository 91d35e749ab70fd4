/*
 * Walks one JSON text by moving a single index, pos_, forward and never back. validate() runs the
 * parser with a handler that discards the tokens; the walking methods rely on that result and
 * check little more than the end of the text. A caller peeks at a value, consumes it with the
 * matching method or skipValue(), and loops over nextMember or nextElement inside containers. A
 * comma is consumed at the start of the following step, so each value must be consumed before the
 * next call.
 */
#include "json/document_cursor.h"

#include "json/byte_runs.h"
#include "json/input.h"
#include "json/parser.h"
#include "json/string_decoder.h"

namespace json {

namespace {

/// Checks the grammar and ignores the tokens.
class GrammarCheck : public detail::ParseHandler {
 public:
  void beginObject() override {}
  void key(std::string_view, bool) override {}
  void endObject() override {}
  void beginArray() override {}
  void endArray() override {}
  void string(std::string_view, bool) override {}
  common::Status number(std::string_view) override { return common::Status::Ok(); }
  void literal(Literal) override {}
};

bool isWhiteSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

/// Characters of a number or a literal.
bool isScalarChar(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' || c == '+' ||
         c == '.';
}

}  // namespace

DocumentCursor::DocumentCursor(std::string_view document) : text_(document) {}

common::Status DocumentCursor::validate() const {
  // Reads through its own Input, so pos_ does not move and the walk still starts at the first
  // byte.
  detail::Input input(text_);
  GrammarCheck check;
  return detail::parseValue(input, check, detail::ParseOptions{});
}

void DocumentCursor::skipWhiteSpace() {
  while (pos_ < text_.size() && isWhiteSpace(text_[pos_])) ++pos_;
}

DocumentCursor::Token DocumentCursor::peek() {
  skipWhiteSpace();
  // At the end of the text c is '\0', which lands in the default case: kNumber alone does not
  // prove that a value follows.
  const char c = pos_ < text_.size() ? text_[pos_] : '\0';
  switch (c) {
    case 'n': return Token::kNull;
    case 't': return Token::kTrue;
    case 'f': return Token::kFalse;
    case '"': return Token::kString;
    case '[': return Token::kArray;
    case '{': return Token::kObject;
    default: return Token::kNumber;
  }
}

void DocumentCursor::skipLiteral() {
  skipWhiteSpace();
  while (pos_ < text_.size() && isScalarChar(text_[pos_])) ++pos_;
}

std::string DocumentCursor::readString() {
  skipWhiteSpace();
  const std::size_t start = pos_;
  skipString();
  // When no quote stands here, skipString leaves pos_ alone and the length is 0; taking off two
  // quotes would then wrap around.
  if (pos_ - start < 2) return std::string();
  return detail::decodeString(text_.substr(start + 1, pos_ - start - 2));
}

void DocumentCursor::skipString() {
  if (pos_ >= text_.size() || text_[pos_] != '"') return;
  const char* const begin = text_.data();
  const char* const end = begin + text_.size();
  std::size_t i = pos_ + 1;
  while (i < text_.size()) {
    i += detail::stringContentRun(begin + i, end);
    if (i >= text_.size()) break;
    if (text_[i] == '"') {
      pos_ = i + 1;
      return;
    }
    // A backslash skips the byte after it; a \u escape's digits hold no
    // quote or backslash. A control character cannot occur once validated.
    i += text_[i] == '\\' ? 2 : 1;
  }
  // No closing quote was found; i may even lie past the end after a final backslash, so pos_ is
  // set to the size.
  pos_ = text_.size();
}

std::string_view DocumentCursor::skipValue() {
  skipWhiteSpace();
  const std::size_t start = pos_;
  if (pos_ >= text_.size()) return std::string_view();
  const char first = text_[pos_];
  if (first == '"') {
    skipString();
  } else if (first == '{' || first == '[') {
    // For {"a":[1]} depth runs 1, 2, 1, 0. Strings are skipped whole, so brackets inside them are
    // not counted, and the first byte is an opening bracket, so depth is at least 1 before the
    // first decrement.
    std::size_t depth = 0;
    while (pos_ < text_.size()) {
      const char c = text_[pos_];
      if (c == '"') {
        skipString();
        continue;
      }
      ++pos_;
      if (c == '{' || c == '[') {
        ++depth;
      } else if (c == '}' || c == ']') {
        if (--depth == 0) break;
      }
    }
  } else {
    while (pos_ < text_.size() && isScalarChar(text_[pos_])) ++pos_;
  }
  return text_.substr(start, pos_ - start);
}

void DocumentCursor::enterObject() {
  skipWhiteSpace();
  if (pos_ < text_.size()) ++pos_;
}

bool DocumentCursor::nextMember(std::string& key) {
  skipWhiteSpace();
  if (pos_ >= text_.size()) return false;
  if (text_[pos_] == '}') {
    ++pos_;
    return false;
  }
  if (text_[pos_] == ',') ++pos_;
  key = readString();
  skipWhiteSpace();
  if (pos_ < text_.size() && text_[pos_] == ':') ++pos_;
  return true;
}

void DocumentCursor::enterArray() {
  skipWhiteSpace();
  if (pos_ < text_.size()) ++pos_;
}

bool DocumentCursor::nextElement() {
  skipWhiteSpace();
  if (pos_ >= text_.size()) return false;
  if (text_[pos_] == ']') {
    ++pos_;
    return false;
  }
  // The first element has no comma before it. If the caller leaves an element unconsumed, the next
  // call returns true at the same place and the loop never ends.
  if (text_[pos_] == ',') ++pos_;
  return true;
}

}  // namespace json
