/*
 * Checks JSON text against the grammar and reports what it finds to a handler as events, without
 * building values. One loop in run() alternates between reading a value and closing or continuing
 * the containers around it; a stack of brackets takes the place of recursion. in_.pos stays at a
 * token's start until the token is complete, because pulling more input keeps the bytes from there
 * on but may move them and lower the index. Places inside a token are therefore counted from
 * in_.pos, and handlers get views that hold only until more input is pulled.
 */
#include "json/parser.h"

#include <cstdio>
#include <string>
#include <vector>

#include "json/byte_runs.h"
#include "json/string_decoder.h"
#include "json/text_position.h"

namespace json::detail {

namespace {

bool isWhiteSpace(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
// Takes an int so that the -1 of byteAt, the end of the input, is no digit and ends the digit
// loops.
bool isDigit(int c) { return c >= '0' && c <= '9'; }

/// A byte as a reader of an error message should see it: 'x', or 0xNN.
std::string describeByte(int c) {
  if (c >= 0x20 && c < 0x7F) return std::string{'\'', static_cast<char>(c), '\''};
  char hex[8];
  std::snprintf(hex, sizeof hex, "0x%02X", static_cast<unsigned>(c));
  return hex;
}

class Parser {
 public:
  Parser(Input& input, ParseHandler& handler, const ParseOptions& options)
      : in_(input), handler_(handler), options_(options) {}

  common::Status run();

 private:
  unsigned char current() const { return static_cast<unsigned char>(in_.data()[in_.pos]); }
  bool skipWhiteSpace();
  int byteAt(std::size_t k);
  common::Status finish();
  common::Status openContainer(char bracket);
  common::Status readKey();
  common::Status readString(std::string_view& body, bool& plain);
  common::Status readLiteral();
  common::Status readNumber();
  common::Status endOfInput(const char* where) const;
  common::Status syntaxError(const std::string& what, std::size_t index) const;

  Input& in_;
  ParseHandler& handler_;
  const ParseOptions& options_;
  std::vector<char> open_;  // '{' or '[' for each container not yet closed
};

// For {"a":[1]} the outer loop opens the object and reads the key, opens the array, then reads 1;
// the inner loop then closes both containers and finishes.
common::Status Parser::run() {
  for (;;) {
    // A value starts here.
    if (!skipWhiteSpace()) return endOfInput("where a value should start");
    common::Status status;
    switch (current()) {
      case '{':
        status = openContainer('{');
        if (!status.ok()) return status;
        if (!skipWhiteSpace()) return endOfInput("inside an object");
        // An empty object is accepted only here. After a comma a key is required, so {"a":1,} is
        // refused.
        if (current() == '}') {
          ++in_.pos;
          open_.pop_back();
          handler_.endObject();
          break;
        }
        if (current() != '"') return syntaxError("expected a string key or '}'", in_.pos);
        status = readKey();
        if (!status.ok()) return status;
        continue;
      case '[':
        status = openContainer('[');
        if (!status.ok()) return status;
        if (!skipWhiteSpace()) return endOfInput("inside an array");
        if (current() == ']') {
          ++in_.pos;
          open_.pop_back();
          handler_.endArray();
          break;
        }
        // The first element is read like any other value. So is one after a comma, which is why
        // the ']' of [1,] meets the default case and is refused.
        continue;
      case '"': {
        std::string_view body;
        bool plain = false;
        status = readString(body, plain);
        if (!status.ok()) return status;
        handler_.string(body, plain);
        break;
      }
      case 't':
      case 'f':
      case 'n':
        status = readLiteral();
        if (!status.ok()) return status;
        break;
      case '-':
      case '0': case '1': case '2': case '3': case '4':
      case '5': case '6': case '7': case '8': case '9':
        if (open_.empty() && options_.topLevelNumberMessage != nullptr) {
          return common::Error{options_.topLevelNumberMessage};
        }
        status = readNumber();
        if (!status.ok()) return status;
        break;
      default:
        return syntaxError("unexpected " + describeByte(current()) + " where a value should start", in_.pos);
    }

    // A value is complete: close the containers it completes, then go on to
    // the next member or element.
    for (;;) {
      if (open_.empty()) return finish();
      const bool inObject = open_.back() == '{';
      if (!skipWhiteSpace()) return endOfInput(inObject ? "inside an object" : "inside an array");
      const char close = inObject ? '}' : ']';
      if (current() == static_cast<unsigned char>(close)) {
        ++in_.pos;
        open_.pop_back();
        if (inObject) {
          handler_.endObject();
        } else {
          handler_.endArray();
        }
        continue;
      }
      if (current() != ',') {
        return syntaxError(std::string("expected ',' or '") + close + "' but found " + describeByte(current()),
                           in_.pos);
      }
      ++in_.pos;
      if (inObject) {
        if (!skipWhiteSpace()) return endOfInput("inside an object");
        if (current() != '"') return syntaxError("expected a string key", in_.pos);
        status = readKey();
        if (!status.ok()) return status;
      }
      break;
    }
  }
}

bool Parser::skipWhiteSpace() {
  // more() may move the bytes and lower in_.pos, so data and size are fetched anew each round.
  for (;;) {
    const char* data = in_.data();
    const std::size_t size = in_.size();
    while (in_.pos < size && isWhiteSpace(static_cast<unsigned char>(data[in_.pos]))) ++in_.pos;
    if (in_.pos < size) return true;
    if (!in_.more()) return false;
  }
}

/// The byte `k` places after the current position, pulling more input as
/// needed; -1 at the end of the input.
int Parser::byteAt(std::size_t k) {
  // The sum is formed anew each time because more() may lower in_.pos, while `k` still counts from
  // the token's start.
  while (in_.pos + k >= in_.size()) {
    if (!in_.more()) return -1;
  }
  return static_cast<unsigned char>(in_.data()[in_.pos + k]);
}

common::Status Parser::finish() {
  if (!options_.requireEnd) return common::Status::Ok();
  if (skipWhiteSpace()) return syntaxError("unexpected data after the top-level value", in_.pos);
  // skipWhiteSpace() also returns false when the source fails, which must not pass for a proper
  // end.
  if (in_.failure()) return *in_.failure();
  return common::Status::Ok();
}

common::Status Parser::openContainer(char bracket) {
  // Tested before the push, so up to kMaxDepth containers may be open at once; the error points at
  // the bracket that would be one too many.
  if (open_.size() == kMaxDepth) {
    return syntaxError("nesting deeper than " + std::to_string(kMaxDepth) + " levels", in_.pos);
  }
  ++in_.pos;
  open_.push_back(bracket);
  if (bracket == '{') {
    handler_.beginObject();
  } else {
    handler_.beginArray();
  }
  return common::Status::Ok();
}

common::Status Parser::readKey() {
  std::string_view body;
  bool plain = false;
  common::Status status = readString(body, plain);
  if (!status.ok()) return status;
  // Called before the ':' is looked for, since skipping white space may pull input and invalidate
  // `body`. A handler may thus get a key and the parse still fail.
  handler_.key(body, plain);
  if (!skipWhiteSpace()) return endOfInput("after an object key");
  if (current() != ':') return syntaxError("expected ':' after an object key", in_.pos);
  ++in_.pos;
  return common::Status::Ok();
}

common::Status Parser::readString(std::string_view& body, bool& plain) {
  // The whole string is found and checked before any of it is decoded; `k`
  // counts the bytes checked so far, from the opening quote.
  std::size_t k = 1;
  bool escaped = false;
  bool nonAscii = false;
  for (;;) {
    const char* data = in_.data();
    const std::size_t size = in_.size();
    std::size_t i = in_.pos + k;
    i += stringContentRun(data + i, data + size, nonAscii);
    k = i - in_.pos;
    // The bytes at hand ran out before a quote, backslash or control character. `k` keeps the
    // progress, so the scan resumes with the new bytes.
    if (i == size) {
      if (!in_.more()) return endOfInput("inside a string");
      continue;
    }
    const auto c = static_cast<unsigned char>(data[i]);
    if (c == '"') {
      // `k` counts the opening quote but not the closing one: for "ab" it is 3 here and the body
      // has 2 bytes.
      body = std::string_view(data + in_.pos + 1, k - 1);
      plain = !escaped && !nonAscii;
      in_.pos = i + 1;
      return common::Status::Ok();
    }
    if (c != '\\') return syntaxError("control character " + describeByte(c) + " inside a string", i);
    escaped = true;

    // From here on `data` and `i` may be stale, so positions are given as in_.pos + k.
    const int escape = byteAt(k + 1);
    if (escape < 0) return endOfInput("inside a string escape");
    if (isSimpleEscape(static_cast<char>(escape))) {
      k += 2;
      continue;
    }
    if (escape != 'u') {
      return syntaxError("invalid escape '\\" + std::string(1, static_cast<char>(escape)) + "' inside a string",
                         in_.pos + k);
    }
    // The digits stand 2 to 5 places after the backslash; only their form is checked, not the code
    // they make.
    for (std::size_t j = 2; j < 6; ++j) {
      const int digit = byteAt(k + j);
      if (digit < 0) return endOfInput("inside a \\u escape");
      if (hexDigitValue(static_cast<char>(digit)) < 0) {
        return syntaxError("unexpected " + describeByte(digit) + " inside a \\u escape", in_.pos + k + j);
      }
    }
    k += 6;
  }
}

common::Status Parser::readLiteral() {
  const unsigned char first = current();
  const std::string_view word = first == 't' ? "true" : first == 'f' ? "false" : "null";
  // What follows the word is not checked here: the x of truex is left unread for run() to deal
  // with.
  for (std::size_t k = 1; k < word.size(); ++k) {
    const int c = byteAt(k);
    if (c < 0) return endOfInput("inside a literal");
    if (c != word[k]) {
      return syntaxError("unexpected " + describeByte(c) + " inside the literal " + std::string(word), in_.pos + k);
    }
  }
  in_.pos += word.size();
  handler_.literal(first == 't'   ? ParseHandler::Literal::kTrue
                   : first == 'f' ? ParseHandler::Literal::kFalse
                                  : ParseHandler::Literal::kNull);
  return common::Status::Ok();
}

common::Status Parser::readNumber() {
  // -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)? ; the number ends at the
  // first byte that cannot continue it, or at the end of the input.
  std::size_t k = 0;
  int c = byteAt(k);
  // `c` is the byte at `k`, or -1 at the end; `k` ends up as the number's length.
  auto advance = [&] { c = byteAt(++k); };
  auto expectDigits = [&]() -> bool {
    if (!isDigit(c)) return false;
    while (isDigit(c)) advance();
    return true;
  };
  auto badNumber = [&]() -> common::Status {
    if (c < 0) return endOfInput("inside a number");
    return syntaxError("unexpected " + describeByte(c) + " inside a number", in_.pos + k);
  };

  if (c == '-') advance();
  // No digit may follow a leading zero: 012 ends after the 0, and the 1 is left unread.
  if (c == '0') {
    advance();
  } else if (!expectDigits()) {
    return badNumber();
  }
  if (c == '.') {
    advance();
    if (!expectDigits()) return badNumber();
  }
  if (c == 'e' || c == 'E') {
    advance();
    if (c == '+' || c == '-') advance();
    if (!expectDigits()) return badNumber();
  }
  // A document may end right after a number, but a failed source may have cut it short: 12 could
  // be the start of 123.
  if (c < 0 && in_.failure()) return *in_.failure();

  // Taken after the last byteAt(), which may have moved the bytes; the byte that ended the number
  // is not part of it.
  const std::string_view text(in_.data() + in_.pos, k);
  common::Status status = handler_.number(text);
  in_.pos += k;
  return status;
}

common::Status Parser::endOfInput(const char* where) const {
  // A failed source is reported as itself, not as a syntax error in the text.
  if (in_.failure()) return *in_.failure();
  return syntaxError(std::string("unexpected end of the JSON text ") + where, in_.size());
}

common::Status Parser::syntaxError(const std::string& what, std::size_t index) const {
  std::string where = "offset " + std::to_string(in_.offsetOf(index));
  if (options_.lineAndColumn) {
    // Counted from the first byte at hand, so line and column hold for a document in memory, from
    // which nothing is dropped; the offset allows for dropped bytes.
    const TextPosition position = textPosition(std::string_view(in_.data(), in_.size()), index);
    where = "line " + std::to_string(position.line) + ", column " + std::to_string(position.column) + " (" +
            where + ")";
  }
  return common::Error{"JSON syntax error at " + where + ": " + what};
}

}  // namespace

common::Status parseValue(Input& input, ParseHandler& handler, const ParseOptions& options) {
  return Parser(input, handler, options).run();
}

}  // namespace json::detail
