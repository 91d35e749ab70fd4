#include "driver/catalogue.h"

#include <optional>
#include <unordered_set>
#include <utility>

#include "config/quoted_text.h"
#include "config/settings.h"
#include "driver/catalogue_faults.h"
#include "driver/expect_reading.h"
#include "json/document_cursor.h"
#include "json/text_position.h"
#include "platform/files.h"

namespace driver {
namespace {

using json::DocumentCursor;
using Token = DocumentCursor::Token;

const char* tokenName(Token token) {
  switch (token) {
    case Token::kNull: return "null";
    case Token::kTrue:
    case Token::kFalse: return "bool";
    case Token::kNumber: return "number";
    case Token::kString: return "string";
    case Token::kArray: return "array";
    case Token::kObject: return "object";
  }
  return "value";
}

/// The kind of a value as a sentence names it: "a string", "an object", "null"...
std::string aTokenName(Token token) {
  switch (token) {
    case Token::kNull: return "null";
    case Token::kArray:
    case Token::kObject: return std::string("an ") + tokenName(token);
    default: return std::string("a ") + tokenName(token);
  }
}

/// The first thing wrong with the list or an entry: the offset of the value
/// at fault and what is wrong with it.
struct Fault {
  std::size_t offset = 0;
  std::string description;
};
using MaybeFault = std::optional<Fault>;

/// Consumes the value at the cursor, of a kind that `target` does not take,
/// and says so.
Fault wrongKind(DocumentCursor& cursor, Token found, std::string_view target) {
  const std::size_t offset = cursor.offset();
  cursor.skipValue();
  return Fault{offset, std::string("cannot unmarshal ") + tokenName(found) + " into " + std::string(target)};
}

/// Reads a text field: a string sets it, null leaves it as it was. The value
/// is consumed whatever it holds.
MaybeFault readText(DocumentCursor& cursor, std::string_view key, std::string& field) {
  Token token = cursor.peek();
  if (token == Token::kNull) {
    cursor.skipLiteral();
    return std::nullopt;
  }
  if (token != Token::kString) {
    return wrongKind(cursor, token, "field TestMessage." + std::string(key) + " of type string");
  }
  field = cursor.readString();
  return std::nullopt;
}

MaybeFault readFlag(DocumentCursor& cursor, std::string_view key, bool& field) {
  Token token = cursor.peek();
  if (token == Token::kNull) {
    cursor.skipLiteral();
    return std::nullopt;
  }
  if (token != Token::kTrue && token != Token::kFalse) {
    return wrongKind(cursor, token, "field TestMessage." + std::string(key) + " of type bool");
  }
  field = token == Token::kTrue;
  cursor.skipLiteral();
  return std::nullopt;
}

/// Where the value at the cursor starts (the white space before it passed).
std::size_t valueOffset(DocumentCursor& cursor) {
  (void)cursor.peek();
  return cursor.offset();
}

/// The fault of a value read at `offset` (expect_reading.h), if it has one.
MaybeFault faultAt(std::size_t offset, std::optional<EntryValueProblem> problem) {
  if (!problem) return std::nullopt;
  return Fault{offset, problem->subject + " " + problem->predicate};
}

/// A flag that null leaves unset.
MaybeFault readOptionalFlag(DocumentCursor& cursor, std::string_view key, std::optional<bool>& field) {
  if (cursor.peek() == Token::kNull) {
    cursor.skipLiteral();
    return std::nullopt;
  }
  bool value = false;
  MaybeFault fault = readFlag(cursor, key, value);
  if (!fault) field = value;
  return fault;
}

/// Reads `signedContent`: one path to a single value (no "*"), compiled;
/// null leaves it unset. The value is consumed whatever it holds.
MaybeFault readContentPath(DocumentCursor& cursor, std::optional<config::ResponsePath>& field) {
  const std::size_t offset = valueOffset(cursor);
  const bool given = cursor.peek() != Token::kNull;
  std::string text;
  if (MaybeFault fault = readText(cursor, "signedContent", text); fault || !given) return fault;
  common::Result<config::ResponsePath> path = config::compileResponsePath(text);
  if (!path.ok()) return Fault{offset, "the signedContent path " + config::quotedText(text) + " " + path.message()};
  for (const config::PathSegment& segment : path.value().segments) {
    if (segment.any) {
      return Fault{offset, "the signedContent path " + config::quotedText(text) + " names more than one value (\"*\")"};
    }
  }
  field = std::move(path).value();
  return std::nullopt;
}

/// Reads `ignore`: a list of texts, each one path, sets the field; null
/// leaves it as it was. The value is consumed whatever it holds.
MaybeFault readIgnore(DocumentCursor& cursor, config::ResponsePaths& field) {
  const Token token = cursor.peek();
  if (token == Token::kNull) {
    cursor.skipLiteral();
    return std::nullopt;
  }
  if (token != Token::kArray) {
    const std::size_t offset = cursor.offset();
    cursor.skipValue();
    return Fault{offset, "the ignore value is not a list of texts (it is " + aTokenName(token) + ")"};
  }
  config::ResponsePaths paths;
  MaybeFault fault;
  cursor.enterArray();
  while (cursor.nextElement()) {
    const Token element = cursor.peek();
    const std::size_t offset = cursor.offset();
    if (fault) {
      cursor.skipValue();
    } else if (element != Token::kString) {
      cursor.skipValue();
      fault = Fault{offset, "the ignore list holds " + aTokenName(element) + " where a path (a text) should be"};
    } else {
      const std::string text = cursor.readString();
      common::Result<config::ResponsePath> path = config::compileResponsePath(text);
      if (path.ok()) {
        paths.push_back(std::move(path).value());
      } else {
        fault = Fault{offset, "the ignore path " + config::quotedText(text) + " " + path.message()};
      }
    }
  }
  if (!fault) field = std::move(paths);
  return fault;
}

/// The catalogue being decoded: the warnings so far and the keys warned of.
class Decoder {
 public:
  Decoder(DocumentCursor& cursor, DecodedCatalogue& out) : cursor_(cursor), out_(out) {}

  /// Reads the entry at the cursor, the `position`-th (1-based) of the list,
  /// to its end, and returns its first fault, if any.
  MaybeFault readEntry(std::size_t position, TestMessage& entry);

 private:
  std::string entryName(const TestMessage& entry, std::size_t position) const {
    return entry.ID.empty() ? "#" + std::to_string(position) : entry.ID;
  }

  DocumentCursor& cursor_;
  DecodedCatalogue& out_;
  std::unordered_set<std::string> warnedKeys_;
  std::vector<std::string> unknownKeys_;  // of the entry being read
};

MaybeFault Decoder::readEntry(std::size_t position, TestMessage& entry) {
  Token token = cursor_.peek();
  if (token == Token::kNull) {
    cursor_.skipLiteral();
    return std::nullopt;
  }
  if (token != Token::kObject) return wrongKind(cursor_, token, "TestMessage");
  cursor_.enterObject();
  unknownKeys_.clear();
  // A fault names the entry, whose id may come later in it: the entry is
  // read to its end, and its first fault is the one reported.
  MaybeFault fault;
  auto keep = [&fault](MaybeFault found) {
    if (found && !fault) fault = std::move(found);
  };
  std::string key;
  while (cursor_.nextMember(key)) {
    if (json::keyMatchesField(key, "id")) {
      keep(readText(cursor_, "id", entry.ID));
    } else if (json::keyMatchesField(key, "fileName")) {
      keep(readText(cursor_, "fileName", entry.FileName));
    } else if (json::keyMatchesField(key, "outputDir")) {
      keep(readText(cursor_, "outputDir", entry.OutputDir));
    } else if (json::keyMatchesField(key, "messageContent")) {
      entry.MessageContent = cursor_.skipValue();
    } else if (json::keyMatchesField(key, "expectedToFail")) {
      keep(readFlag(cursor_, "expectedToFail", entry.ExpectedToFail));
    } else if (json::keyMatchesField(key, "description")) {
      keep(readText(cursor_, "description", entry.Description));
    } else if (json::keyMatchesField(key, "ignore")) {
      keep(readIgnore(cursor_, entry.Ignore));
    } else if (json::keyMatchesField(key, "expect")) {
      const std::size_t offset = valueOffset(cursor_);
      keep(faultAt(offset, readExpect(cursor_, entry.Expect)));
    } else if (json::keyMatchesField(key, "maxMs")) {
      const std::size_t offset = valueOffset(cursor_);
      keep(faultAt(offset, readMaxMs(cursor_, entry.MaxMs)));
    } else if (json::keyMatchesField(key, "verify")) {
      keep(readOptionalFlag(cursor_, "verify", entry.Verify));
    } else if (json::keyMatchesField(key, "signedContent")) {
      keep(readContentPath(cursor_, entry.SignedContent));
    } else if (json::keyMatchesField(key, "signedContentFile")) {
      keep(readText(cursor_, "signedContentFile", entry.SignedContentFile));
    } else {
      cursor_.skipValue();
      if (!json::keyMatchesField(key, "comment") && !warnedKeys_.contains(key)) unknownKeys_.push_back(key);
    }
  }
  if (fault) return fault;
  for (std::string& unknown : unknownKeys_) {
    if (!warnedKeys_.insert(unknown).second) continue;  // twice in this entry
    out_.warnings.push_back("Warning: the key " + unknown + " of entry " + entryName(entry, position) +
                            " is not one that testar reads");
  }
  return std::nullopt;
}

}  // namespace

common::Result<DecodedCatalogue> decodeTestMessages(std::string_view text, const std::string& path) {
  if (std::optional<std::string> utf16 = utf16Fault(path, text)) return common::Error{std::move(*utf16)};
  DocumentCursor cursor(text);
  std::size_t invalidUtf8 = std::string_view::npos;
  if (common::Status valid = cursor.validate(&invalidUtf8); !valid.ok()) {
    return common::Error{path + ": " + valid.message()};
  }
  DecodedCatalogue decoded;
  if (invalidUtf8 != std::string_view::npos) {
    const json::TextPosition where = json::textPosition(text, invalidUtf8);
    decoded.warnings.push_back("Warning: " + path + " is not valid UTF-8 at line " + std::to_string(where.line) +
                               ", column " + std::to_string(where.column) +
                               "; such bytes are read as U+FFFD");
  }
  Token top = cursor.peek();
  if (top == Token::kNull) return decoded;
  if (top != Token::kArray) {
    const Fault fault = wrongKind(cursor, top, "a list of test messages");
    return common::Error{faultPlace(path, text, fault.offset, 0, "") + ": " + fault.description};
  }
  Decoder decoder(cursor, decoded);
  cursor.enterArray();
  for (std::size_t position = 1; cursor.nextElement(); ++position) {
    TestMessage entry;
    if (MaybeFault fault = decoder.readEntry(position, entry)) {
      return common::Error{faultPlace(path, text, fault->offset, position, entry.ID) + ": " + fault->description};
    }
    decoded.messages.push_back(std::move(entry));
  }
  return decoded;
}

common::Result<std::unique_ptr<Catalogue>> loadTestMessages(const std::string& path) {
  common::Result<std::string> text = platform::readFile(path);
  if (!text.ok()) {
    std::string message = "Error reading test messages file: " + text.message();
    if (text.kind() == common::ErrorKind::kNotFound && path == config::TestMessagesFile) {
      message += "; it is the default catalogue (-t FILE names another)";
    }
    return common::Error{std::move(message)};
  }
  auto catalogue = std::make_unique<Catalogue>();
  catalogue->text = std::move(text).value();
  common::Result<DecodedCatalogue> decoded = decodeTestMessages(catalogue->text, path);
  if (!decoded.ok()) return common::Error{"Error unmarshalling test messages: " + decoded.message()};
  catalogue->messages = std::move(decoded.value().messages);
  catalogue->warnings = std::move(decoded.value().warnings);
  return catalogue;
}

}  // namespace driver
