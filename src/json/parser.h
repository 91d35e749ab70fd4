// The one JSON tokenizer and grammar behind every reader: strict RFC 8259,
// read from an Input so that the same code serves whole documents and
// streams split at any byte. It checks the grammar and hands each token to a
// handler, which builds values or ignores them.
#pragma once

#include <cstddef>
#include <string_view>

#include "common/result.h"
#include "json/input.h"

namespace json::detail {

/// Nesting deeper than this many open arrays and objects is an error.
inline constexpr std::size_t kMaxDepth = 10000;

/// Receives the tokens of one value in document order.
class ParseHandler {
 public:
  enum class Literal { kNull, kTrue, kFalse };

  virtual ~ParseHandler() = default;
  virtual void beginObject() = 0;
  /// A member's key, as the raw bytes between its quotes (checked, not
  /// decoded; valid only during the call). `plain`: no escape and no byte
  /// beyond ASCII, so the raw bytes are the decoded text.
  virtual void key(std::string_view rawBody, bool plain) = 0;
  virtual void endObject() = 0;
  virtual void beginArray() = 0;
  virtual void endArray() = 0;
  /// A string value, as for key().
  virtual void string(std::string_view rawBody, bool plain) = 0;
  /// A number's exact text; a failure ends the parse with it.
  virtual common::Status number(std::string_view text) = 0;
  virtual void literal(Literal literal) = 0;
};

struct ParseOptions {
  /// When set, a top-level number fails with this message as soon as its
  /// first character is seen, without reading on.
  const char* topLevelNumberMessage = nullptr;
  /// When true, only white space may follow the value, up to the end of the
  /// input; when false, reading stops at the value's last byte.
  bool requireEnd = true;
  /// When true, a syntax error names the line and column of its byte before
  /// the offset (see text_position.h). REQUIRES: an in-memory document.
  bool lineAndColumn = false;
};

/// Reads one value from `input`, skipping white space before it. A syntax
/// error fails with its offset ("JSON syntax error at offset N: ...", or "at
/// line L, column C (offset N): ..." with lineAndColumn); a failure of the
/// input's source is returned unchanged.
common::Status parseValue(Input& input, ParseHandler& handler, const ParseOptions& options);

}  // namespace json::detail
