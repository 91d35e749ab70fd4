/*
 * Turns catalogue JSON into TestMessage entries by driving a single cursor forward through the
 * text. decodeTestMessages validates the text, then walks the array, and readEntry passes each
 * recognised member to code that must consume its value before the next key is read. The first
 * failing status ends the walk and travels up, so a caller gets either the full list or an error,
 * not a partial list. loadTestMessages adds the file reading and keeps the text beside the entries
 * that view into it.
 */
#include "driver/catalogue.h"

#include "json/document_cursor.h"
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

// Builds the message from the kind of value found: a number under `id` gives "cannot unmarshal
// number into field TestMessage.id of type string".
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

// As with text, null is consumed but changes nothing, so `true` followed by a duplicate key
// holding null leaves the flag true.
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

// A null element returns success with `entry` untouched, and the caller still appends it, so list
// positions match array positions.
common::Status readEntry(DocumentCursor& cursor, TestMessage& entry) {
  Token token = cursor.peek();
  if (token == Token::kNull) {
    cursor.skipLiteral();
    return common::Status();
  }
  if (token != Token::kObject) return typeError(token, "TestMessage");
  cursor.enterObject();
  std::string key;
  while (cursor.nextMember(key)) {
    // Starts out ok for each member, so the branches that just skip a value pass the check below.
    common::Status status;
    if (json::keyMatchesField(key, "id")) {
      status = readText(cursor, "id", entry.ID);
    } else if (json::keyMatchesField(key, "fileName")) {
      status = readText(cursor, "fileName", entry.FileName);
    } else if (json::keyMatchesField(key, "outputDir")) {
      status = readText(cursor, "outputDir", entry.OutputDir);
    } else if (json::keyMatchesField(key, "messageContent")) {
      // There is no type check here: an object, a number or even null is kept as its raw text.
      entry.MessageContent = cursor.skipValue();
    } else if (json::keyMatchesField(key, "expectedToFail")) {
      status = readFlag(cursor, "expectedToFail", entry.ExpectedToFail);
    } else if (json::keyMatchesField(key, "description")) {
      status = readText(cursor, "description", entry.Description);
    } else {
      // The value must be consumed even when unwanted, or the cursor would not be at the next key.
      cursor.skipValue();
    }
    if (!status.ok()) return status;
  }
  return common::Status();
}

}  // namespace

common::Result<std::vector<TestMessage>> decodeTestMessages(std::string_view text) {
  DocumentCursor cursor(text);
  // Runs before any reading because the readers check value types, not syntax.
  if (common::Status valid = cursor.validate(); !valid.ok()) return valid.error();
  std::vector<TestMessage> messages;
  Token top = cursor.peek();
  if (top == Token::kNull) return messages;
  if (top != Token::kArray) return typeError(top, "a list of test messages");
  cursor.enterArray();
  while (cursor.nextElement()) {
    TestMessage entry;
    if (common::Status status = readEntry(cursor, entry); !status.ok()) return status.error();
    messages.push_back(std::move(entry));
  }
  return messages;
}

common::Result<std::unique_ptr<Catalogue>> loadTestMessages(const std::string& path) {
  common::Result<std::string> text = platform::readFile(path);
  if (!text.ok()) return common::Error{"Error reading test messages file: " + text.message()};
  auto catalogue = std::make_unique<Catalogue>();
  // The text moves to its final home before decoding, since the entries will point into this
  // string. Decoding first and moving afterwards could leave views dangling, notably for short
  // strings stored inside the string object. Returning the unique_ptr later does not move the
  // Catalogue itself.
  catalogue->text = std::move(text).value();
  common::Result<std::vector<TestMessage>> messages = decodeTestMessages(catalogue->text);
  if (!messages.ok()) return common::Error{"Error unmarshalling test messages: " + messages.message()};
  catalogue->messages = std::move(messages).value();
  return catalogue;
}

}  // namespace driver
