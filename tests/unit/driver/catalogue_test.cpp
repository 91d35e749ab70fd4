// Decoding the test catalogue: the entries it yields and every way a load fails.
#include "driver/catalogue.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace {

using driver::TestMessage;

/// Decodes `text` as the catalogue "cat.json".
common::Result<driver::DecodedCatalogue> decode(std::string_view text) {
  // The name is a label that the decoder puts into its errors and warnings. Fixing it here lets
  // the tests compare whole messages, while the load tests further down have to build theirs from
  // a temporary path.
  return driver::decodeTestMessages(text, "cat.json");
}

/// The entries of `text`, which must decode.
std::vector<TestMessage> messagesOf(std::string_view text) {
  common::Result<driver::DecodedCatalogue> decoded = decode(text);
  // EXPECT rather than ASSERT: a fatal assertion returns without a value, which compiles only in a
  // function returning void. The failure is recorded here and the caller carries on.
  EXPECT_TRUE(decoded.ok()) << decoded.message();
  // A failed decode gives an empty list instead of reaching for value(). Callers therefore check
  // the size with ASSERT_EQ, or go through at(), before they look at an element.
  return decoded.ok() ? decoded.value().messages : std::vector<TestMessage>{};
}

TEST(CatalogueTest, DecodesEveryFieldAndKeepsRawMessageContent) {
  auto loaded = decode(R"( [
    {"id": "T1", "fileName": "a.pdf", "outputDir": "out/a", "description": "d\u00e9",
     "expectedToFail": true, "messageContent": { "command" : "sign",  "n": 1.50, "s": "\u0041" } ,
     "comment": "ignored"}
  ] )");
  ASSERT_TRUE(loaded.ok()) << loaded.message();
  ASSERT_EQ(loaded.value().messages.size(), 1u);
  // A "comment" key is accepted without a warning; a key that is not known would add one here.
  EXPECT_TRUE(loaded.value().warnings.empty());
  const TestMessage& m = loaded.value().messages[0];
  EXPECT_EQ(m.ID, "T1");
  EXPECT_EQ(m.FileName, "a.pdf");
  EXPECT_EQ(m.OutputDir, "out/a");
  EXPECT_EQ(m.Description, "d\xC3\xA9");
  EXPECT_TRUE(m.ExpectedToFail);
  EXPECT_EQ(m.MessageContent, R"({ "command" : "sign",  "n": 1.50, "s": "\u0041" })");
}

TEST(CatalogueTest, RawContentOfEveryKindOfValue) {
  struct Case {
    const char* value;
    const char* raw;
  };
  // White space around the value is dropped, but the value's own text is kept: the string case
  // keeps its quotes and its backslash and n as two characters. A null gives the text "null" here,
  // not the empty content that an entry without the key has.
  for (const Case& c : std::vector<Case>{{"null", "null"}, {" \"x\\n\" ", "\"x\\n\""}, {"[1, 2]", "[1, 2]"},
                                          {"-1.5e3", "-1.5e3"}, {"true", "true"}, {"{}", "{}"}}) {
    SCOPED_TRACE(c.value);
    const std::string text = std::string(R"([{"messageContent":)") + c.value + "}]";
    auto loaded = decode(text);
    // Fatal, because at(0) below needs a decoded entry. It ends the whole test, so the cases after
    // a failing one do not run.
    ASSERT_TRUE(loaded.ok()) << loaded.message();
    EXPECT_EQ(loaded.value().messages.at(0).MessageContent, c.raw);
  }
}

TEST(CatalogueTest, KeysMatchIgnoringCaseAndTheLastOneWins) {
  // The first entry spells id in two ways, and the later "b" replaces "a". The third has keys with
  // letters outside ASCII: a long s written as a JSON escape, and a dotless i in place of the i of
  // id.
  auto loaded = decode(
      R"([{"ID":"a","Id":"b","ExpectedToFail":true,"FILENAME":"f","outputdir":"o"},
          {"id":"x","ID":"y"}, {"\u017Fomething":1, "ıd":"no"}])");
  ASSERT_TRUE(loaded.ok()) << loaded.message();
  const auto& m = loaded.value().messages;
  ASSERT_EQ(m.size(), 3u);
  EXPECT_EQ(m[0].ID, "b");
  EXPECT_TRUE(m[0].ExpectedToFail);
  EXPECT_EQ(m[0].FileName, "f");
  EXPECT_EQ(m[0].OutputDir, "o");
  EXPECT_EQ(m[1].ID, "y");
  // The dotless i does not match i when case is ignored, so "ıd" fills nothing and the ID keeps
  // its empty default.
  EXPECT_EQ(m[2].ID, "");
}

TEST(CatalogueTest, NullsGiveEmptyEntriesAndEmptyCatalogues) {
  // A null in place of the list is a valid catalogue without entries, not an error. The spaces
  // around it show that white space is allowed at both ends.
  auto nullTop = decode(" null ");
  ASSERT_TRUE(nullTop.ok());
  EXPECT_TRUE(nullTop.value().messages.empty());

  auto empty = decode("[]");
  ASSERT_TRUE(empty.ok());
  EXPECT_TRUE(empty.value().messages.empty());

  auto entries = decode(R"([null, {"id":null,"expectedToFail":null}])");
  ASSERT_TRUE(entries.ok()) << entries.message();
  // A null element still counts as an entry, with each checked field at its default, so the
  // entries after it keep their positions. A null field value reads the same as a field left out.
  ASSERT_EQ(entries.value().messages.size(), 2u);
  for (const TestMessage& m : entries.value().messages) {
    EXPECT_EQ(m.ID, "");
    EXPECT_EQ(m.MessageContent, "");
    EXPECT_FALSE(m.ExpectedToFail);
  }
}

TEST(CatalogueTest, LoadFailures) {
  // Syntax errors and values of the wrong type are mixed on purpose, since both must fail the
  // whole load instead of dropping one entry. The loop variable is a C string, so a case added
  // here cannot hold a zero byte; the UTF-16 test uses std::string for that reason.
  for (const char* text : {
           "",                                         // no value
           "{}",                                       // top-level object
           "\"list\"",                                 // top-level string
           "[1]",                                      // element of another type
           "[[]]",
           R"([{"expectedToFail":"true"}])",           // wrong type
           R"([{"id":5}])",
           R"([{"description":{}}])",
           R"([{"outputDir":[]}])",
           R"([{"id":"a"},])",                         // trailing comma
           R"([] [])",                                 // second value
           "\xEF\xBB\xBF\xEF\xBB\xBF[]",               // a second byte-order mark
           "[\xEF\xBB\xBF]",                           // a byte-order mark inside
           R"([{"messageContent":{"a":}}])",           // syntax error inside the content
       }) {
    SCOPED_TRACE(text);
    auto loaded = decode(text);
    ASSERT_FALSE(loaded.ok());
    // Only the start is compared, because the text after the name differs by kind of failure. The
    // exact wordings are pinned by the tests below.
    EXPECT_THAT(loaded.message(), testing::StartsWith("cat.json")) << "every failure names the file";
  }
}

TEST(CatalogueTest, LoadNamesTheFailure) {
  testsupport::TempDir dir;
  // The file was not created in the fresh directory, so reading fails before any decoding starts.
  // That is why the message begins with "Error reading" and not with "Error unmarshalling".
  auto missing = driver::loadTestMessages(dir.file("none.json"));
  ASSERT_FALSE(missing.ok());
  EXPECT_THAT(missing.message(), testing::StartsWith("Error reading test messages file: "));
  EXPECT_THAT(missing.message(), testing::HasSubstr("none.json"));
  EXPECT_THAT(missing.message(), testing::Not(testing::HasSubstr("default"))) << "-t named it";

  // An empty path is a read failure like the one above; it must not pass for an empty catalogue.
  auto emptyPath = driver::loadTestMessages("");
  ASSERT_FALSE(emptyPath.ok());
  EXPECT_THAT(emptyPath.message(), testing::StartsWith("Error reading test messages file: "));

  // This file can be read, so the failure comes from decoding. The loader puts its own prefix
  // before the decoder's message, and the full path stands where decode() has "cat.json".
  testsupport::writeTextFile(dir.path() / "bad.json", "{}");
  auto bad = driver::loadTestMessages(dir.file("bad.json"));
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.message(), "Error unmarshalling test messages: " + dir.file("bad.json") +
                              ", line 1, column 1: cannot unmarshal object into a list of test messages");
}

// Catalogues as Windows editors write them.

TEST(CatalogueTest, ByteOrderMarkAtTheStartIsSkipped) {
  // The mark is not part of the first value. Without the skip its three bytes would be a syntax
  // error, as they are when they stand inside the list.
  const std::vector<TestMessage> m = messagesOf("\xEF\xBB\xBF[{\"id\":\"a\",\"messageContent\":{}}]");
  ASSERT_EQ(m.size(), 1u);
  EXPECT_EQ(m[0].ID, "a");
  EXPECT_EQ(m[0].MessageContent, "{}");
  // White space may follow the mark. A failed decode would give an empty list too; the expectation
  // inside messagesOf tells the two apart.
  EXPECT_TRUE(messagesOf("\xEF\xBB\xBF null").empty());
}

TEST(CatalogueTest, SyntaxErrorNamesTheFileLineColumnAndOffset) {
  struct Case {
    const char* name;
    std::string text;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"first line", R"([{"id" "a"}])",
       "cat.json: JSON syntax error at line 1, column 8 (offset 7): expected ':' after an object key"},
      {"after line feeds", "[\n  {\"id\": \"a\",}\n]",
       "cat.json: JSON syntax error at line 2, column 14 (offset 15): expected a string key"},
      // CR LF ends one line; the carriage return is a character of the line before.
      {"CR LF", "[\r\n{\"id\": 1,\r\n \"x\": tru}]",
       "cat.json: JSON syntax error at line 3, column 10 (offset 23): unexpected '}' inside the literal true"},
      // A character of several bytes is one column.
      {"characters, not bytes", "[{\"d\": \"caf\xC3\xA9 \xE2\x82\xAC\xF0\x9F\x98\x80\" x}]",
       "cat.json: JSON syntax error at line 1, column 18 (offset 23): expected ',' or '}' but found 'x'"},
      // The offset counts the byte-order mark; the column does not.
      {"byte-order mark", "\xEF\xBB\xBF[,]",
       "cat.json: JSON syntax error at line 1, column 2 (offset 4): unexpected ',' where a value should start"},
      {"end of the text", "[\n{\"id\": \"a\"}\n",
       "cat.json: JSON syntax error at line 3, column 1 (offset 14): unexpected end of the JSON text inside an array"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto decoded = decode(c.text);
    ASSERT_FALSE(decoded.ok());
    // The whole message is compared, so a change to its wording, its place or its offset must be
    // made here too.
    EXPECT_EQ(decoded.message(), c.message);
  }
}

TEST(CatalogueTest, InvalidUtf8IsReadAsReplacementAndWarnedOfOnce) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::string> warnings;
  };
  const std::string latin1Warning =
      "Warning: cat.json is not valid UTF-8 at line 2, column 22; such bytes are read as U+FFFD";
  // Bad bytes are a warning, not an error, wherever they stand: in a text, a key or the raw
  // content. ED A0 80 has the shape of a three-byte character but encodes a surrogate, which UTF-8
  // does not allow. The encoding warning comes before those about keys, and a key is quoted as it
  // was read, with U+FFFD in it.
  const std::vector<Case> cases = {
      {"valid", "[{\"description\": \"caf\xC3\xA9\"}]", {}},
      {"Latin-1 in a text", "[\n {\"description\": \"caf\xE9\"}]", {latin1Warning}},
      // Only the first place is named.
      {"two places", "[\n {\"description\": \"caf\xE9\", \"id\": \"\xFF\"}]", {latin1Warning}},
      {"in a key", "[{\"k\xE9y\": 1}]",
       {"Warning: cat.json is not valid UTF-8 at line 1, column 5; such bytes are read as U+FFFD",
        "Warning: the key k\xEF\xBF\xBDy of entry #1 is not one that testar reads"}},
      {"in the request", "[{\"messageContent\": {\"s\": \"\xC3\"}}]",
       {"Warning: cat.json is not valid UTF-8 at line 1, column 28; such bytes are read as U+FFFD"}},
      {"after a byte-order mark", "\xEF\xBB\xBF[{\"id\": \"\xED\xA0\x80\"}]",
       {"Warning: cat.json is not valid UTF-8 at line 1, column 10; such bytes are read as U+FFFD"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto decoded = decode(c.text);
    ASSERT_TRUE(decoded.ok()) << decoded.message();
    EXPECT_EQ(decoded.value().warnings, c.warnings);
  }
  // The decoded text holds the replacement too: the single byte E9 becomes EF BF BD, the UTF-8
  // form of U+FFFD.
  EXPECT_EQ(messagesOf("[\n {\"description\": \"caf\xE9\"}]").at(0).Description, "caf\xEF\xBF\xBD");
}

TEST(CatalogueTest, KeysThatFillNoFieldAreWarnedOfOncePerKey) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::string> warnings;
  };
  // Builds the expected line. The entry is given as its id where it has one, otherwise as "#" and
  // its position.
  auto warning = [](const std::string& key, const std::string& entry) {
    return "Warning: the key " + key + " of entry " + entry + " is not one that testar reads";
  };
  // Warnings are gathered per key text over the whole catalogue. In "in several entries" x occurs
  // three times but gives one line, for entry A, and y gives another, for entry B. Texts are
  // compared with case here, so "Extra" and "extra" give two lines, although matching a key to a
  // field ignores case.
  const std::vector<Case> cases = {
      {"misspelt", R"([{"id": "PDF-1", "expectedToFial": true}])", {warning("expectedToFial", "PDF-1")}},
      // The id may come after the key.
      {"id after the key", R"([{"expectedToFial": true, "id": "PDF-1"}])", {warning("expectedToFial", "PDF-1")}},
      // Without an id, the 1-based position; null elements count.
      {"no id", R"([null, {"id": ""}, {"fileNmae": "a.pdf"}])", {warning("fileNmae", "#3")}},
      // One line per key text, naming the first entry that has it.
      {"in several entries", R"([{"id": "A", "x": 1, "x": 2}, {"id": "B", "x": 3, "y": 4}])",
       {warning("x", "A"), warning("y", "B")}},
      {"key texts differ in case", R"([{"id": "A", "Extra": 1}, {"id": "B", "extra": 2}])",
       {warning("Extra", "A"), warning("extra", "B")}},
      // Keys that fill a field ignoring case, and comment in any case, are read.
      {"read keys", R"([{"ID": "A", "EXPECTEDTOFAIL": false, "Comment": "c", "comment": 1, "IGNORE": []}])", {}},
      {"null entry", "[null]", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto decoded = decode(c.text);
    // A key that is not known must not fail the decode; it shows up in the warnings alone.
    ASSERT_TRUE(decoded.ok()) << decoded.message();
    EXPECT_EQ(decoded.value().warnings, c.warnings);
  }
}

TEST(CatalogueTest, IgnoreListsAreCompiledPerEntry) {
  // Two levels of escaping meet in the last path of A: the JSON text "a\\.b" is the path a\.b,
  // whose escaped dot belongs to the key. Entry C gives the key twice in different case, to show
  // that the lists are not joined.
  const std::vector<TestMessage> m = messagesOf(R"([
    {"id": "A", "ignore": ["signature", "timestamps.*.time", "a\\.b"]},
    {"id": "B", "ignore": null},
    {"id": "C", "ignore": ["x"], "Ignore": ["y"]},
    {"id": "D", "ignore": []}])");
  ASSERT_EQ(m.size(), 4u);
  // The size checks are fatal because the lines after them index into the list.
  ASSERT_EQ(m[0].Ignore.size(), 3u);
  EXPECT_EQ(m[0].Ignore[0].text, "signature");
  EXPECT_EQ(m[0].Ignore[1].text, "timestamps.*.time");
  ASSERT_EQ(m[0].Ignore[1].segments.size(), 3u);
  // An unescaped * standing alone between dots becomes a segment that matches any key or index,
  // where the others hold a key.
  EXPECT_TRUE(m[0].Ignore[1].segments[1].any);
  ASSERT_EQ(m[0].Ignore[2].segments.size(), 1u);
  // One segment, not two: the escaped dot does not split the path, and the backslash is gone from
  // the key.
  EXPECT_EQ(m[0].Ignore[2].segments[0].key, "a.b");
  EXPECT_TRUE(m[1].Ignore.empty());
  ASSERT_EQ(m[2].Ignore.size(), 1u);  // the last key wins
  EXPECT_EQ(m[2].Ignore[0].text, "y");
  EXPECT_TRUE(m[3].Ignore.empty());
}

TEST(CatalogueTest, IgnoreThatIsNotAListOfPathsFailsNamingTheEntry) {
  struct Case {
    const char* text;
    const char* message;
  };
  // The column is that of the innermost value at fault. When ignore is not a list, it is the value
  // itself, column 24 in the first case; when one path is bad, it is that element, column 30 for
  // "a..b" after "b". The id is named even where it follows the fault, as with entry B, so the
  // message can be completed only once the entry has been read on.
  const std::vector<Case> cases = {
      {R"([{"id": "A", "ignore": "signature"}])",
       R"(cat.json, line 1, column 24, entry #1 (id "A"): the ignore value is not a list of texts (it is a string))"},
      {R"([{"ignore": {"a": 1}}])",
       "cat.json, line 1, column 13, entry #1: the ignore value is not a list of texts (it is an object)"},
      {R"([{"id": "A"}, {"ignore": ["a", 5], "id": "B"}])",
       R"(cat.json, line 1, column 32, entry #2 (id "B"): the ignore list holds a number where a path (a text) should be)"},
      {R"([{"ignore": [null]}])",
       "cat.json, line 1, column 14, entry #1: the ignore list holds null where a path (a text) should be"},
      {R"([{"ignore": [""]}])", R"(cat.json, line 1, column 14, entry #1: the ignore path "" is empty)"},
      {R"([{"id": "A", "ignore": ["b", "a..b"]}])",
       R"(cat.json, line 1, column 30, entry #1 (id "A"): the ignore path "a..b" has an empty segment)"},
      {R"([{"id": "A", "ignore": ["sig*"]}])",
       R"(cat.json, line 1, column 25, entry #1 (id "A"): the ignore path "sig*" has a * inside a key (write \* for a star in a key))"},
      // The first problem of the entry is the one named.
      {R"([{"id": "A", "ignore": ["."], "fileName": 5}])",
       R"(cat.json, line 1, column 25, entry #1 (id "A"): the ignore path "." has an empty segment)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto decoded = decode(c.text);
    ASSERT_FALSE(decoded.ok());
    EXPECT_EQ(decoded.message(), c.message);
  }
}

TEST(CatalogueTest, VerificationKeysAreReadPerEntry) {
  // Entry D repeats two of the keys in other case, and its path uses the same escaped dot as the
  // ignore lists do.
  const std::vector<TestMessage> m = messagesOf(R"([
    {"id": "A", "verify": true, "signedContent": "payload.document", "signedContentFile": "doc.bin"},
    {"id": "B", "verify": false},
    {"id": "C", "verify": null, "signedContent": null},
    {"id": "D", "Verify": true, "signedcontent": "a\\.b"}])");
  ASSERT_EQ(m.size(), 4u);
  EXPECT_EQ(m[0].Verify, true);
  // The path is optional, so it is checked fatally before -> reads through it.
  ASSERT_TRUE(m[0].SignedContent);
  EXPECT_EQ(m[0].SignedContent->text, "payload.document");
  ASSERT_EQ(m[0].SignedContent->segments.size(), 2u);
  EXPECT_EQ(m[0].SignedContentFile, "doc.bin");
  // Compared with false, not just tested for being falsy, so that a value left unset would not
  // pass.
  EXPECT_EQ(m[1].Verify, false);  // set, so it wins over -verify
  EXPECT_FALSE(m[2].Verify);      // unset: as -verify says
  EXPECT_FALSE(m[2].SignedContent);
  EXPECT_EQ(m[3].Verify, true);
  ASSERT_TRUE(m[3].SignedContent);
  EXPECT_EQ(m[3].SignedContent->segments[0].key, "a.b");

  struct Case {
    const char* text;
    const char* message;
  };
  // A signedContent path has to lead to one value, so a * that an ignore path may hold is refused
  // here. The empty segment is refused for both kinds of path.
  const std::vector<Case> failures = {
      {R"([{"id": "A", "verify": "true"}])",
       R"(cat.json, line 1, column 24, entry #1 (id "A"): cannot unmarshal string into field TestMessage.verify of type bool)"},
      {R"([{"id": "A", "signedContent": ["document"]}])",
       R"(cat.json, line 1, column 31, entry #1 (id "A"): cannot unmarshal array into field TestMessage.signedContent of type string)"},
      {R"([{"signedContent": "a..b", "id": "A"}])",
       R"(cat.json, line 1, column 20, entry #1 (id "A"): the signedContent path "a..b" has an empty segment)"},
      {R"([{"id": "A", "signedContent": "documents.*"}])",
       R"(cat.json, line 1, column 31, entry #1 (id "A"): the signedContent path "documents.*" names more than one value ("*"))"},
      // The line and column of the path at fault, the id read after it.
      {"[\n  {\"verify\": true,\n   \"signedContent\": \"x.*\", \"id\": \"B\"}]",
       R"(cat.json, line 3, column 21, entry #1 (id "B"): the signedContent path "x.*" names more than one value ("*"))"},
      {R"([{"id": "A", "signedContentFile": 7}])",
       R"(cat.json, line 1, column 35, entry #1 (id "A"): cannot unmarshal number into field TestMessage.signedContentFile of type string)"},
  };
  for (const Case& c : failures) {
    SCOPED_TRACE(c.text);
    auto decoded = decode(c.text);
    ASSERT_FALSE(decoded.ok());
    EXPECT_EQ(decoded.message(), c.message);
  }
}

// A value of the wrong kind: the file, where the value stands, and the entry
// by its position and its id, wherever in the entry the id is.
TEST(CatalogueTest, AValueOfTheWrongKindNamesTheFileThePlaceAndTheEntry) {
  struct Case {
    const char* name;
    std::string text;
    std::string message;
  };
  // The place is where the value starts, not its key. In "after a null element" é and € count as
  // one character each, which gives column 56; counting bytes would give 59. The null before it is
  // entry #1, so the fault lies in entry #2. A quoted id is escaped again, so the line feed in "an
  // id to quote" does not break the message in two. An element that is no object has no field to
  // name, and a wrong value at the top has no entry either.
  const std::vector<Case> cases = {
      {"a number for a text", R"([{"id": 5}])",
       "cat.json, line 1, column 9, entry #1: cannot unmarshal number into field TestMessage.id of type string"},
      {"the id after the fault", "[\n  {\"id\": \"A\"},\n  {\"fileName\": 5,\n   \"id\": \"B\"}\n]",
       "cat.json, line 3, column 16, entry #2 (id \"B\"): cannot unmarshal number into field TestMessage.fileName of "
       "type string"},
      {"a text for a flag", R"([{"id": "T1", "expectedToFail": "true"}])",
       "cat.json, line 1, column 33, entry #1 (id \"T1\"): cannot unmarshal string into field "
       "TestMessage.expectedToFail of type bool"},
      {"an object for a text", R"([{"description": {}}])",
       "cat.json, line 1, column 18, entry #1: cannot unmarshal object into field TestMessage.description of type "
       "string"},
      {"a list for a text", R"([{"outputDir": [], "ID": "x"}])",
       "cat.json, line 1, column 16, entry #1 (id \"x\"): cannot unmarshal array into field TestMessage.outputDir of "
       "type string"},
      // The first fault of the entry is named.
      {"two faults", R"([{"fileName": true, "outputDir": 1}])",
       "cat.json, line 1, column 15, entry #1: cannot unmarshal bool into field TestMessage.fileName of type string"},
      // Null elements count in the position; columns count characters.
      {"after a null element", "[null, {\"description\": \"caf\xC3\xA9\", \"id\": \"\xE2\x82\xAC\", \"outputDir\": 0}]",
       "cat.json, line 1, column 56, entry #2 (id \"\xE2\x82\xAC\"): cannot unmarshal number into field "
       "TestMessage.outputDir of type string"},
      {"CR LF lines", "[\r\n{\"id\": \"a\"},\r\n{\"id\": \"b\", \"description\": false}]",
       "cat.json, line 3, column 28, entry #2 (id \"b\"): cannot unmarshal bool into field TestMessage.description "
       "of type string"},
      // An id is quoted as messages quote texts.
      {"an id to quote", R"([{"id": "a \"b\"\n", "fileName": 1}])",
       "cat.json, line 1, column 34, entry #1 (id \"a \\\"b\\\"\\n\"): cannot unmarshal number into field "
       "TestMessage.fileName of type string"},
      // An element that is not an object.
      {"a number for an entry", "[{}, 1]", "cat.json, line 1, column 6, entry #2: cannot unmarshal number into TestMessage"},
      {"a list for an entry", "[\n [{}]]", "cat.json, line 2, column 2, entry #1: cannot unmarshal array into TestMessage"},
      // The top-level value, which is no entry.
      {"an object at the top", "\xEF\xBB\xBF\n  {\"id\": \"x\"}",
       "cat.json, line 2, column 3: cannot unmarshal object into a list of test messages"},
      {"a text at the top", "\"list\"", "cat.json, line 1, column 1: cannot unmarshal string into a list of test messages"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto decoded = decode(c.text);
    ASSERT_FALSE(decoded.ok());
    EXPECT_EQ(decoded.message(), c.message);
  }
}

/// `ascii` in UTF-16, big- or little-endian, after a byte-order mark or not.
std::string utf16(std::string_view ascii, bool bigEndian, bool byteOrderMark) {
  std::string text;
  // Neither mark holds a zero byte, so appending it as a C string takes both of its bytes.
  if (byteOrderMark) text += bigEndian ? "\xFE\xFF" : "\xFF\xFE";
  for (char c : ascii) {
    // Right for ASCII alone, where one half of the 16-bit unit is zero. Big-endian puts the zero
    // first, so "[" becomes 00 5B; little-endian gives 5B 00.
    text += bigEndian ? '\0' : c;
    text += bigEndian ? c : '\0';
  }
  return text;
}

// What Windows PowerShell 5's ">" and Notepad's "Unicode" write.
TEST(CatalogueTest, AUtf16CatalogueIsNamedAsSuchWithTheFix) {
  struct Case {
    // A std::string, since the encoded text is full of zero bytes and a C string would end at the
    // first one.
    std::string text;
    std::string message;
  };
  const std::string catalogue = "[\r\n  {\"id\": \"T1\", \"messageContent\": {\"command\": \"sign\"}}\r\n]\r\n";
  // The catalogue itself is valid JSON, so the encoding is the sole reason to fail. The message
  // gives no line or column, which would mean little in text read as the wrong encoding. Without a
  // mark the zero bytes have to give it away, and the four bytes of "[]" must be enough for that.
  const std::vector<Case> cases = {
      {utf16(catalogue, false, true),
       "cat.json is UTF-16 text (little-endian, with a byte-order mark); save it as UTF-8"},
      {utf16(catalogue, false, false),
       "cat.json is UTF-16 text (little-endian, without a byte-order mark); save it as UTF-8"},
      {utf16(catalogue, true, true), "cat.json is UTF-16 text (big-endian, with a byte-order mark); save it as UTF-8"},
      {utf16(catalogue, true, false),
       "cat.json is UTF-16 text (big-endian, without a byte-order mark); save it as UTF-8"},
      // An empty file saved as UTF-16 is its mark alone.
      {"\xFF\xFE", "cat.json is UTF-16 text (little-endian, with a byte-order mark); save it as UTF-8"},
      {utf16("[]", false, false), "cat.json is UTF-16 text (little-endian, without a byte-order mark); save it as UTF-8"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    auto decoded = decode(c.text);
    ASSERT_FALSE(decoded.ok());
    EXPECT_EQ(decoded.message(), c.message);
  }
}

TEST(CatalogueTest, LoadReturnsTheWarningsNamingThePath) {
  testsupport::TempDir dir;
  // One file with a byte-order mark, a Latin-1 byte and a misspelt key. The mark takes no column,
  // so the bad byte after [{"id": "caf is in column 13.
  testsupport::writeTextFile(dir.path() / "latin1.json", "\xEF\xBB\xBF[{\"id\": \"caf\xE9\", \"idd\": 1}]");
  auto loaded = driver::loadTestMessages(dir.file("latin1.json"));
  ASSERT_TRUE(loaded.ok()) << loaded.message();
  // ElementsAre fixes the order as well: encoding first, then keys. The loader passes the warnings
  // on without the prefix that it puts before errors.
  EXPECT_THAT(loaded.value()->warnings,
              testing::ElementsAre("Warning: " + dir.file("latin1.json") +
                                       " is not valid UTF-8 at line 1, column 13; such bytes are read as U+FFFD",
                                   "Warning: the key idd of entry caf\xEF\xBF\xBD is not one that testar reads"));
  ASSERT_EQ(loaded.value()->messages.size(), 1u);

  testsupport::writeTextFile(dir.path() / "broken.json", "[\n{]");
  auto broken = driver::loadTestMessages(dir.file("broken.json"));
  ASSERT_FALSE(broken.ok());
  // A syntax error follows the path after a colon, while a value of the wrong type follows it
  // after a comma, as in the test of bad.json above. The ] is the fourth byte, hence offset 3.
  EXPECT_EQ(broken.message(),
            "Error unmarshalling test messages: " + dir.file("broken.json") +
                ": JSON syntax error at line 2, column 2 (offset 3): expected a string key or '}'");
}

}  // namespace
