#include "driver/catalogue.h"

#include <optional>
#include <unordered_set>
#include <utility>

#include "config/quoted_text.h"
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

common::Error typeError(Token found, std::string_view target) {
  return common::Error{std::string("cannot unmarshal ") + tokenName(found) + " into " +
                       std::string(target)};
}

/// Reads a text field: a string sets it, null leaves it as it was.
common::Status readText(DocumentCursor& cursor, std::string_view key, std::string& field) {
  Token token = cursor.peek();
  if (token == Token::kNull) {
    cursor.skipLiteral();
    return common::Status();
  }
  if (token != Token::kString) {
    return typeError(token, "field TestMessage." + std::string(key) + " of type string");
  }
  field = cursor.readString();
  return common::Status();
}

common::Status readFlag(DocumentCursor& cursor, std::string_view key, bool& field) {
  Token token = cursor.peek();
  if (token == Token::kNull) {
    cursor.skipLiteral();
    return common::Status();
  }
  if (token != Token::kTrue && token != Token::kFalse) {
    return typeError(token, "field TestMessage." + std::string(key) + " of type bool");
  }
  field = token == Token::kTrue;
  cursor.skipLiteral();
  return common::Status();
}

/// A flag that null leaves unset.
common::Status readOptionalFlag(DocumentCursor& cursor, std::string_view key, std::optional<bool>& field) {
  if (cursor.peek() == Token::kNull) {
    cursor.skipLiteral();
    return common::Status();
  }
  bool value = false;
  common::Status status = readFlag(cursor, key, value);
  if (status.ok()) field = value;
  return status;
}

/// What is wrong with an entry's `ignore`, around the entry's name:
/// "<subject> of entry <name> <predicate>".
struct IgnoreProblem {
  std::string subject;
  std::string predicate;
};

/// Reads `signedContent`: one path to a single value (no "*"), compiled;
/// null leaves it unset. A path that does not compile is a `problem`.
common::Status readContentPath(DocumentCursor& cursor, std::optional<config::ResponsePath>& field,
                               std::optional<IgnoreProblem>& problem) {
  std::string text;
  bool given = cursor.peek() != Token::kNull;
  common::Status status = readText(cursor, "signedContent", text);
  if (!status.ok() || !given) return status;
  common::Result<config::ResponsePath> path = config::compileResponsePath(text);
  if (!path.ok()) {
    problem = IgnoreProblem{"the signedContent path " + config::quotedText(text), path.message()};
    return common::Status();
  }
  for (const config::PathSegment& segment : path.value().segments) {
    if (segment.any) {
      problem = IgnoreProblem{"the signedContent path " + config::quotedText(text), "names more than one value (\"*\")"};
      return common::Status();
    }
  }
  field = std::move(path).value();
  return common::Status();
}

/// Reads `ignore`: a list of texts, each one path, sets the field; null
/// leaves it as it was. The value is consumed whatever it holds.
std::optional<IgnoreProblem> readIgnore(DocumentCursor& cursor, config::ResponsePaths& field) {
  const Token token = cursor.peek();
  if (token == Token::kNull) {
    cursor.skipLiteral();
    return std::nullopt;
  }
  if (token != Token::kArray) {
    cursor.skipValue();
    return IgnoreProblem{"the ignore value", "is not a list of texts (it is " + aTokenName(token) + ")"};
  }
  config::ResponsePaths paths;
  std::optional<IgnoreProblem> problem;
  cursor.enterArray();
  while (cursor.nextElement()) {
    const Token element = cursor.peek();
    if (problem) {
      cursor.skipValue();
    } else if (element != Token::kString) {
      cursor.skipValue();
      problem = IgnoreProblem{"the ignore list", "holds " + aTokenName(element) + " where a path (a text) should be"};
    } else {
      const std::string text = cursor.readString();
      common::Result<config::ResponsePath> path = config::compileResponsePath(text);
      if (path.ok()) {
        paths.push_back(std::move(path).value());
      } else {
        problem = IgnoreProblem{"the ignore path " + config::quotedText(text), path.message()};
      }
    }
  }
  if (!problem) field = std::move(paths);
  return problem;
}

/// The catalogue being decoded: the warnings so far and the keys warned of.
class Decoder {
 public:
  Decoder(DocumentCursor& cursor, DecodedCatalogue& out) : cursor_(cursor), out_(out) {}

  /// Reads the entry at the cursor, the `position`-th (1-based) of the list.
  common::Status readEntry(std::size_t position, TestMessage& entry);

 private:
  std::string entryName(const TestMessage& entry, std::size_t position) const {
    return entry.ID.empty() ? "#" + std::to_string(position) : entry.ID;
  }

  DocumentCursor& cursor_;
  DecodedCatalogue& out_;
  std::unordered_set<std::string> warnedKeys_;
  std::vector<std::string> unknownKeys_;  // of the entry being read
};

common::Status Decoder::readEntry(std::size_t position, TestMessage& entry) {
  Token token = cursor_.peek();
  if (token == Token::kNull) {
    cursor_.skipLiteral();
    return common::Status();
  }
  if (token != Token::kObject) return typeError(token, "TestMessage");
  cursor_.enterObject();
  unknownKeys_.clear();
  // An ignore problem names the entry, whose id may come later in it: it is
  // reported once the entry has been read, unless another error ends it first.
  std::optional<IgnoreProblem> ignoreProblem;
  std::string key;
  common::Status status;
  while (status.ok() && cursor_.nextMember(key)) {
    if (json::keyMatchesField(key, "id")) {
      status = readText(cursor_, "id", entry.ID);
    } else if (json::keyMatchesField(key, "fileName")) {
      status = readText(cursor_, "fileName", entry.FileName);
    } else if (json::keyMatchesField(key, "outputDir")) {
      status = readText(cursor_, "outputDir", entry.OutputDir);
    } else if (json::keyMatchesField(key, "messageContent")) {
      entry.MessageContent = cursor_.skipValue();
    } else if (json::keyMatchesField(key, "expectedToFail")) {
      status = readFlag(cursor_, "expectedToFail", entry.ExpectedToFail);
    } else if (json::keyMatchesField(key, "description")) {
      status = readText(cursor_, "description", entry.Description);
    } else if (json::keyMatchesField(key, "ignore")) {
      std::optional<IgnoreProblem> problem = readIgnore(cursor_, entry.Ignore);
      if (problem && !ignoreProblem) ignoreProblem = std::move(problem);
    } else if (json::keyMatchesField(key, "verify")) {
      status = readOptionalFlag(cursor_, "verify", entry.Verify);
    } else if (json::keyMatchesField(key, "signedContent")) {
      std::optional<IgnoreProblem> problem;
      status = readContentPath(cursor_, entry.SignedContent, problem);
      if (problem && !ignoreProblem) ignoreProblem = std::move(problem);
    } else if (json::keyMatchesField(key, "signedContentFile")) {
      status = readText(cursor_, "signedContentFile", entry.SignedContentFile);
    } else {
      cursor_.skipValue();
      if (!json::keyMatchesField(key, "comment") && !warnedKeys_.contains(key)) unknownKeys_.push_back(key);
    }
  }
  if (ignoreProblem) {
    return common::Error{ignoreProblem->subject + " of entry " + entryName(entry, position) + " " +
                         ignoreProblem->predicate};
  }
  if (!status.ok()) return status;
  for (std::string& unknown : unknownKeys_) {
    if (!warnedKeys_.insert(unknown).second) continue;  // twice in this entry
    out_.warnings.push_back("Warning: the key " + unknown + " of entry " + entryName(entry, position) +
                            " is not one that testar reads");
  }
  return common::Status();
}

}  // namespace

common::Result<DecodedCatalogue> decodeTestMessages(std::string_view text, const std::string& path) {
  DocumentCursor cursor(text);
  std::size_t invalidUtf8 = std::string_view::npos;
  if (common::Status valid = cursor.validate(&invalidUtf8); !valid.ok()) return valid.error();
  DecodedCatalogue decoded;
  if (invalidUtf8 != std::string_view::npos) {
    const json::TextPosition where = json::textPosition(text, invalidUtf8);
    decoded.warnings.push_back("Warning: " + path + " is not valid UTF-8 at line " + std::to_string(where.line) +
                               ", column " + std::to_string(where.column) +
                               "; such bytes are read as U+FFFD");
  }
  Token top = cursor.peek();
  if (top == Token::kNull) return decoded;
  if (top != Token::kArray) return typeError(top, "a list of test messages");
  Decoder decoder(cursor, decoded);
  cursor.enterArray();
  for (std::size_t position = 1; cursor.nextElement(); ++position) {
    TestMessage entry;
    if (common::Status status = decoder.readEntry(position, entry); !status.ok()) return status.error();
    decoded.messages.push_back(std::move(entry));
  }
  return decoded;
}

common::Result<std::unique_ptr<Catalogue>> loadTestMessages(const std::string& path) {
  common::Result<std::string> text = platform::readFile(path);
  if (!text.ok()) return common::Error{"Error reading test messages file: " + text.message()};
  auto catalogue = std::make_unique<Catalogue>();
  catalogue->text = std::move(text).value();
  common::Result<DecodedCatalogue> decoded = decodeTestMessages(catalogue->text, path);
  if (!decoded.ok()) return common::Error{"Error unmarshalling test messages: " + decoded.message()};
  catalogue->messages = std::move(decoded.value().messages);
  catalogue->warnings = std::move(decoded.value().warnings);
  return catalogue;
}

}  // namespace driver
