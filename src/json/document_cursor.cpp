/*
 * Walks one JSON text held by the caller, in two stages. validate() runs the full parser over it
 * with an input of its own, so the cursor does not move; the other members then step pos_ forward
 * through the same bytes. They rely on the grammar having been checked and test only for the end
 * of the text, so on unchecked text their results mean nothing.
 */
#include "json/document_cursor.h"

#include "json/byte_runs.h"
#include "json/input.h"
#include "json/parser.h"
#include "json/string_decoder.h"
#include "json/text_position.h"
#include "text/utf8.h"

namespace json {

namespace {

/// Checks the grammar and ignores the tokens; with `document` set, it also
/// finds the first byte of a string or key that is not valid UTF-8.
class GrammarCheck : public detail::ParseHandler {
 public:
  explicit GrammarCheck(const char* document) : document_(document) {}

  void beginObject() override {}
  void key(std::string_view body, bool plain) override { checkUtf8(body, plain); }
  void endObject() override {}
  void beginArray() override {}
  void endArray() override {}
  void string(std::string_view body, bool plain) override { checkUtf8(body, plain); }
  common::Status number(std::string_view) override { return common::Status::Ok(); }
  void literal(Literal) override {}

  std::size_t firstInvalid() const { return firstInvalid_; }

 private:
  void checkUtf8(std::string_view body, bool plain) {
    // A body without bytes beyond ASCII is valid; escapes are ASCII.
    if (plain || document_ == nullptr || firstInvalid_ != std::string_view::npos) return;
    const auto* bytes = reinterpret_cast<const unsigned char*>(body.data());
    for (std::size_t i = 0; i < body.size();) {
      if (bytes[i] < 0x80) {
        ++i;
        continue;
      }
      const std::size_t length = text::wellFormedLength(bytes + i, body.size() - i);
      if (length == 0) {
        // The body points into the document itself, because an Input over a complete document does
        // not copy it; the difference of the pointers is therefore the offset.
        firstInvalid_ = static_cast<std::size_t>(body.data() + i - document_);
        return;
      }
      i += length;
    }
  }

  const char* document_;
  std::size_t firstInvalid_ = std::string_view::npos;
};

bool isWhiteSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

/// Characters of a number or a literal.
bool isScalarChar(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' || c == '+' ||
         c == '.';
}

}  // namespace

DocumentCursor::DocumentCursor(std::string_view document)
    : text_(document), start_(document.starts_with(kByteOrderMark) ? kByteOrderMark.size() : 0), pos_(start_) {}

common::Status DocumentCursor::validate(std::size_t* firstInvalidUtf8) const {
  detail::Input input(text_);
  // The whole text is passed and only the start is moved, so offsets in errors count the
  // byte-order mark too.
  input.pos = start_;
  GrammarCheck check(firstInvalidUtf8 != nullptr ? text_.data() : nullptr);
  detail::ParseOptions options;
  options.lineAndColumn = true;
  common::Status status = detail::parseValue(input, check, options);
  // After a syntax error this covers only the strings read before it.
  if (firstInvalidUtf8 != nullptr) *firstInvalidUtf8 = check.firstInvalid();
  return status;
}

void DocumentCursor::skipWhiteSpace() {
  while (pos_ < text_.size() && isWhiteSpace(text_[pos_])) ++pos_;
}

DocumentCursor::Token DocumentCursor::peek() {
  skipWhiteSpace();
  const char c = pos_ < text_.size() ? text_[pos_] : '\0';
  switch (c) {
    case 'n': return Token::kNull;
    case 't': return Token::kTrue;
    case 'f': return Token::kFalse;
    case '"': return Token::kString;
    case '[': return Token::kArray;
    case '{': return Token::kObject;
    // Digits and the minus sign land here, but so does the end of the text.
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
  // No string here, or a lone quote at the end: the length below would wrap around. For "ab" at
  // offset 5 the cursor ends at 9 and the body is the 2 bytes from 6.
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
  // After a final backslash `i` may stand past the end, so pos_ is set to the size itself.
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
    // One counter serves both kinds of bracket, since validated text pairs them properly. Strings
    // are jumped over whole so that brackets in them do not count: in [1,{"a":"]"}] the depth goes
    // 1, 2, 1, 0.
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

// The caller must consume the member's value before the next call, or that value would be read as
// a key. `key` is left as it was when the object ends.
bool DocumentCursor::nextMember(std::string& key) {
  skipWhiteSpace();
  if (pos_ >= text_.size()) return false;
  if (text_[pos_] == '}') {
    ++pos_;
    return false;
  }
  // The comma stands before each member but the first; validation has already refused a missing or
  // extra one.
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

// Calling again without consuming the element returns true at the same place.
bool DocumentCursor::nextElement() {
  skipWhiteSpace();
  if (pos_ >= text_.size()) return false;
  if (text_[pos_] == ']') {
    ++pos_;
    return false;
  }
  if (text_[pos_] == ',') ++pos_;
  return true;
}

}  // namespace json
