// A pull reader over one complete in-memory JSON document, for decoding
// records (the test catalogue, the global test configuration) field by field
// with exact control over types, key order and raw text.
//
// Usage: construct, call validate() once; if it is ok, walk the document with
// the other members, which then cannot fail. Strings follow the decoding rules
// of reader.h. A UTF-8 byte-order mark at the start of the document (Notepad
// writes one) is skipped; anywhere else it is a syntax error. Offsets count
// from the document's first byte, the mark included. The document must
// outlive the cursor.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "common/result.h"

namespace json {

class DocumentCursor {
 public:
  /// The kind of the next value.
  enum class Token { kNull, kTrue, kFalse, kNumber, kString, kArray, kObject };

  explicit DocumentCursor(std::string_view document);

  /// Ok when the document is exactly one well-formed JSON value with optional
  /// white space around it; otherwise a description of the first error found,
  /// with its line, column and offset ("JSON syntax error at line L, column C
  /// (offset N): ..."; see text_position.h). When `firstInvalidUtf8` is given
  /// it gets the offset of the first byte inside a string or key that is not
  /// part of a well-formed UTF-8 sequence (decoded as U+FFFD), or npos.
  common::Status validate(std::size_t* firstInvalidUtf8 = nullptr) const;

  /// The kind of the next value, skipping white space. REQUIRES: validated.
  Token peek();
  /// The offset of the cursor in the document: after peek(), that of the
  /// next value's first byte.
  std::size_t offset() const { return pos_; }
  /// Consumes null, true or false.
  void skipLiteral();
  /// Consumes a string and returns it decoded.
  std::string readString();
  /// Consumes any value and returns its exact raw text, from its first byte to
  /// its last, white space around it excluded.
  std::string_view skipValue();

  /// Consumes '{'. Then call nextMember until it returns false.
  void enterObject();
  /// Reads the next member's decoded key and the ':' after it, leaving the
  /// cursor at its value; false (and the '}' consumed) at the end of the object.
  bool nextMember(std::string& key);

  /// Consumes '['. Then call nextElement until it returns false.
  void enterArray();
  /// True when another element follows (the cursor stands at it); false (and
  /// the ']' consumed) at the end of the array.
  bool nextElement();

 private:
  void skipWhiteSpace();
  void skipString();  // from its opening quote to just after its closing one
  std::string_view text_;
  std::size_t start_ = 0;  // past the byte-order mark, if there is one
  std::size_t pos_ = 0;
};

/// True when a JSON key names a record field: equal exactly, or equal under
/// simple case folding (ASCII letters, U+017F as 's', U+212A as 'k').
/// REQUIRES: `field` is ASCII.
bool keyMatchesField(std::string_view key, std::string_view field);

}  // namespace json
