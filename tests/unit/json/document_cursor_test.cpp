/*
 * Checks a cursor that validates a whole JSON document and then walks it value by value, and the
 * function that matches a member key to a field name. validate() leaves the cursor before the
 * top-level value, so the walking tests call it first and go on with the same object. From there
 * peek() tells the kind of the next value, the enter, read and skip calls move into or past it,
 * and nextElement() and nextMember() return false at the end of their container.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "json/document_cursor.h"

namespace {

using json::DocumentCursor;
using Token = json::DocumentCursor::Token;

TEST(DocumentCursorValidate, AcceptsAnyOneValueWithWhiteSpaceAround) {
  for (const char* document : {"[]", " null ", "5", "-0.5e+3", "\"x\"", "true", "\t{\"a\":[{}]}\r\n", "[1,[2,[3]]]"}) {
    SCOPED_TRACE(document);
    EXPECT_TRUE(DocumentCursor(document).validate().ok());
  }
}

TEST(DocumentCursorValidate, SkipsAByteOrderMarkAtTheStart) {
  DocumentCursor cursor("\xEF\xBB\xBF[\"\xEF\xBB\xBF\"]");
  ASSERT_TRUE(cursor.validate().ok());
  ASSERT_EQ(cursor.peek(), Token::kArray);
  cursor.enterArray();
  ASSERT_TRUE(cursor.nextElement());
  EXPECT_EQ(cursor.readString(), "\xEF\xBB\xBF");  // inside a text it is a character like any other
  EXPECT_FALSE(cursor.nextElement());
}

TEST(DocumentCursorValidate, FindsTheFirstByteOfATextThatIsNotUtf8) {
  struct Case {
    const char* name;
    std::string document;
    std::size_t offset;
  };
  // Offsets count bytes from 0 over the whole document. In the second row the opening bracket is 0
  // and the f of caf is 10, so the E9 byte is at 11; the later FF byte is not reported. npos means
  // that no text holds a bad byte.
  const std::vector<Case> cases = {
      {"valid", "[\"caf\xC3\xA9\", {\"\xE2\x82\xAC\": 1}]", std::string::npos},
      {"in a value", "[\"ok\", \"caf\xE9\", \"\xFF\"]", 11},
      {"in a key", "{\"k\xC3\": 1}", 3},
      {"a surrogate", "[\"\xED\xA0\x80\"]", 2},
      {"an overlong form", "[\"\xC0\xAF\"]", 2},
      {"counted from the byte-order mark", "\xEF\xBB\xBF[\"\x80\"]", 5},
      // Outside texts, such a byte is a syntax error, not this.
      {"escapes are ASCII", "[\"\\u00e9\"]", std::string::npos},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts at 0 so that the npos rows pass only if validate() writes the offset even when it
    // finds nothing.
    std::size_t offset = 0;
    // A text that is not UTF-8 does not fail validation; only the offset tells of it.
    ASSERT_TRUE(DocumentCursor(c.document).validate(&offset).ok());
    EXPECT_EQ(offset, c.offset);
  }
}

TEST(DocumentCursorValidate, RejectsAnySyntaxErrorAnywhere) {
  const std::vector<std::string> documents = {
      "",
      "  ",
      "\xEF\xBB\xBF",                  // a byte-order mark and no value
      "\xEF\xBB\xBF\xEF\xBB\xBF[]",      // only one is skipped
      " \xEF\xBB\xBF[]",                // only at the very start
      "[\"a\", \xEF\xBB\xBF\"b\"]",
      "[],",
      "[] []",
      "[1,]",
      "[{\"messageContent\":{\"a\":[1,2,]}}]",
      "[{\"id\":\"x\" \"fileName\":\"y\"}]",
      "[{\"id\":\"a\x01\"}]",
      "[01]",
      "{\"a\"}",
  };
  for (const std::string& document : documents) {
    SCOPED_TRACE(document);
    const common::Status status = DocumentCursor(document).validate();
    ASSERT_FALSE(status.ok());
    EXPECT_NE(status.message().find("offset"), std::string::npos) << status.message();
  }
}

// A catalogue-like document walked the way a record decoder walks it.
class CatalogueWalk : public ::testing::Test {
 protected:
  // The string under "s" holds closing brackets and an escaped quote, so a skip that counted
  // brackets without tracking strings would stop too early.
  const std::string document_ =
      "[ {\"id\" : \"T\\u0031\", \"messageContent\" : { \"s\": \"}]\\\"\", \"a\" : [1, {}] } ,"
      "\"expectedToFail\": true, \"n\": -1.5e3, \"z\": null},\n null, {} ]";
  // Built from document_, so it must stay declared after it: members are initialized in
  // declaration order.
  DocumentCursor cursor_{document_};

  // A fatal failure here keeps the test body from running, so the walk starts only on a validated
  // document.
  void SetUp() override { ASSERT_TRUE(cursor_.validate().ok()); }
};

TEST_F(CatalogueWalk, VisitsMembersAndElementsInOrder) {
  ASSERT_EQ(cursor_.peek(), Token::kArray);
  cursor_.enterArray();

  ASSERT_TRUE(cursor_.nextElement());
  ASSERT_EQ(cursor_.peek(), Token::kObject);
  cursor_.enterObject();
  std::string key;
  std::vector<std::string> keys;
  std::string id;
  std::string content;
  std::string number;
  // Each branch reads or skips the value, so the cursor is past it before the next key is asked
  // for.
  while (cursor_.nextMember(key)) {
    keys.push_back(key);
    if (key == "id") {
      ASSERT_EQ(cursor_.peek(), Token::kString);
      id = cursor_.readString();
    } else if (key == "messageContent") {
      content = std::string(cursor_.skipValue());
    } else if (key == "expectedToFail") {
      EXPECT_EQ(cursor_.peek(), Token::kTrue);
      cursor_.skipLiteral();
    } else if (key == "n") {
      EXPECT_EQ(cursor_.peek(), Token::kNumber);
      number = std::string(cursor_.skipValue());
    } else {
      EXPECT_EQ(cursor_.peek(), Token::kNull);
      cursor_.skipLiteral();
    }
  }
  EXPECT_EQ(keys, (std::vector<std::string>{"id", "messageContent", "expectedToFail", "n", "z"}));
  // readString() decodes escapes, so the escaped 0031 comes back as the digit 1.
  EXPECT_EQ(id, "T1");
  // skipValue() gives the source text as it stands, from the opening brace to its match: inner
  // spaces and the escape stay, the space before the comma does not.
  EXPECT_EQ(content, "{ \"s\": \"}]\\\"\", \"a\" : [1, {}] }");
  EXPECT_EQ(number, "-1.5e3");

  ASSERT_TRUE(cursor_.nextElement());
  EXPECT_EQ(cursor_.peek(), Token::kNull);
  EXPECT_EQ(cursor_.skipValue(), "null");

  ASSERT_TRUE(cursor_.nextElement());
  cursor_.enterObject();
  EXPECT_FALSE(cursor_.nextMember(key));

  EXPECT_FALSE(cursor_.nextElement());
}

TEST(DocumentCursorSkipValue, ReturnsTheExactTextOfEachKind) {
  const std::vector<std::string> values = {
      "null", "true", "false", "0", "-12.5E+3", "\"a\\\"b\\\\\"", "\"\"", "[]", "{}",
      "[ 1 , \"]\" , [ [ ] ] ]", "{ \"k\" : { \"}\" : \"{\" } }",
  };
  for (const std::string& value : values) {
    SCOPED_TRACE(value);
    const std::string document = "{\"v\": \t" + value + " \n, \"w\":1}";
    DocumentCursor cursor(document);
    ASSERT_TRUE(cursor.validate().ok());
    cursor.enterObject();
    std::string key;
    ASSERT_TRUE(cursor.nextMember(key));
    EXPECT_EQ(cursor.skipValue(), value);
    // Finding "w" next shows that the skip ended exactly at the value, even where a string inside
    // holds brackets.
    ASSERT_TRUE(cursor.nextMember(key));
    EXPECT_EQ(key, "w");
    EXPECT_EQ(cursor.skipValue(), "1");
    EXPECT_FALSE(cursor.nextMember(key));
  }
}

TEST(DocumentCursorSkipValue, TopLevelValueWithoutWhiteSpace) {
  DocumentCursor cursor("  [1,2]  ");
  ASSERT_TRUE(cursor.validate().ok());
  EXPECT_EQ(cursor.skipValue(), "[1,2]");
}

// The key is a std::string so that it can hold a zero byte: the last row's key has length 2 and
// must not match "i".
struct KeyCase {
  std::string key;
  const char* field;
  bool matches;
};

TEST(KeyMatchesField, ExactOrUnderSimpleCaseFolding) {
  // Some literals are split after an escape because a hex escape takes in every hex digit that
  // follows, and the c or d of the next part is one.
  const std::vector<KeyCase> cases = {
      {"id", "id", true},
      {"ID", "id", true},
      {"Id", "id", true},
      {"FILENAME", "fileName", true},
      {"expectedtofail", "expectedToFail", true},
      {"ExpectedToFail", "expectedToFail", true},
      {"\xC5\xBF", "s", true},                          // U+017F long s
      {"de\xC5\xBF" "cription", "description", true},   // long s inside a key
      {"\xE2\x84\xAA", "k", true},                      // U+212A Kelvin sign
      {"\xE2\x84\xAA", "K", true},
      {"cla\xE2\x84\xAA", "clak", true},
      {"", "", true},
      {"i", "id", false},
      {"ids", "id", false},
      {"", "id", false},
      {"\xC3\xA9", "e", false},                          // e-acute
      {"\xC4\xB1" "d", "id", false},                    // dotless i does not fold to i
      {"\xC4\xB0" "d", "id", false},                    // capital I with dot neither
      {"\xEF\xBD\x89" "d", "id", false},                // full-width i
      {"i\xC5", "is", false},                           // truncated long s
      {"i d", "id", false},
      {std::string("i\0", 2), "i", false},
  };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.key + " vs " + c.field);
    EXPECT_EQ(json::keyMatchesField(c.key, c.field), c.matches);
  }
}

}  // namespace
