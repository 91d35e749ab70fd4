// Decoding the test catalogue: the entries it yields and every way a load fails.
#include "driver/catalogue.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace {

using driver::TestMessage;

TEST(CatalogueTest, DecodesEveryFieldAndKeepsRawMessageContent) {
  auto loaded = driver::decodeTestMessages(R"( [
    {"id": "T1", "fileName": "a.pdf", "outputDir": "out/a", "description": "d\u00e9",
     "expectedToFail": true, "messageContent": { "command" : "sign",  "n": 1.50, "s": "\u0041" } ,
     "comment": "ignored"}
  ] )");
  ASSERT_TRUE(loaded.ok()) << loaded.message();
  ASSERT_EQ(loaded.value().size(), 1u);
  const TestMessage& m = loaded.value()[0];
  EXPECT_EQ(m.ID, "T1");
  EXPECT_EQ(m.FileName, "a.pdf");
  EXPECT_EQ(m.OutputDir, "out/a");
  EXPECT_EQ(m.Description, "d\xC3\xA9");
  EXPECT_TRUE(m.ExpectedToFail);
  EXPECT_EQ(m.MessageContent, R"({ "command" : "sign",  "n": 1.50, "s": "\u0041" })");
}

// The content need not be an object. A literal null is kept as the text "null", unlike a missing
// key, which leaves the field empty.
TEST(CatalogueTest, RawContentOfEveryKindOfValue) {
  struct Case {
    const char* value;
    const char* raw;
  };
  for (const Case& c : std::vector<Case>{{"null", "null"}, {" \"x\\n\" ", "\"x\\n\""}, {"[1, 2]", "[1, 2]"},
                                          {"-1.5e3", "-1.5e3"}, {"true", "true"}, {"{}", "{}"}}) {
    SCOPED_TRACE(c.value);
    const std::string text = std::string(R"([{"messageContent":)") + c.value + "}]";
    auto loaded = driver::decodeTestMessages(text);
    ASSERT_TRUE(loaded.ok()) << loaded.message();
    // at() throws on an empty list, so a lost entry fails the test instead of reading out of
    // bounds.
    EXPECT_EQ(loaded.value().at(0).MessageContent, c.raw);
  }
}

TEST(CatalogueTest, KeysMatchIgnoringCaseAndTheLastOneWins) {
  // In the first entry "Id" follows "ID", so "b" replaces "a". The last entry holds near misses:
  // the dotless "ı" must not match "i", so its ID stays empty, and the unknown key with a number
  // is skipped without an error.
  auto loaded = driver::decodeTestMessages(
      R"([{"ID":"a","Id":"b","ExpectedToFail":true,"FILENAME":"f","outputdir":"o"},
          {"id":"x","ID":"y"}, {"\u017Fomething":1, "ıd":"no"}])");
  ASSERT_TRUE(loaded.ok()) << loaded.message();
  const auto& m = loaded.value();
  ASSERT_EQ(m.size(), 3u);
  EXPECT_EQ(m[0].ID, "b");
  EXPECT_TRUE(m[0].ExpectedToFail);
  EXPECT_EQ(m[0].FileName, "f");
  EXPECT_EQ(m[0].OutputDir, "o");
  EXPECT_EQ(m[1].ID, "y");
  EXPECT_EQ(m[2].ID, "");
}

// Null is accepted at three levels: as the whole catalogue it gives no entries, as an entry it
// gives a default one, and as a field it leaves the default value.
TEST(CatalogueTest, NullsGiveEmptyEntriesAndEmptyCatalogues) {
  auto nullTop = driver::decodeTestMessages(" null ");
  ASSERT_TRUE(nullTop.ok());
  EXPECT_TRUE(nullTop.value().empty());

  auto empty = driver::decodeTestMessages("[]");
  ASSERT_TRUE(empty.ok());
  EXPECT_TRUE(empty.value().empty());

  auto entries = driver::decodeTestMessages(R"([null, {"id":null,"expectedToFail":null}])");
  ASSERT_TRUE(entries.ok()) << entries.message();
  // The null element still takes a place in the list, so the positions of later entries do not
  // shift.
  ASSERT_EQ(entries.value().size(), 2u);
  for (const TestMessage& m : entries.value()) {
    EXPECT_EQ(m.ID, "");
    EXPECT_EQ(m.MessageContent, "");
    EXPECT_FALSE(m.ExpectedToFail);
  }
}

// Values are not converted: the string "true" is no boolean and 5 is no id. Some inputs differ
// little from accepted ones, such as [1] from [null], or the byte-order mark before a valid empty
// list.
TEST(CatalogueTest, LoadFailures) {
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
           "\xEF\xBB\xBF[]",                           // byte-order mark
           R"([{"messageContent":{"a":}}])",           // syntax error inside the content
       }) {
    // The trace adds the input to a failure message, as all inputs share one check.
    SCOPED_TRACE(text);
    auto loaded = driver::decodeTestMessages(text);
    EXPECT_FALSE(loaded.ok());
  }
}

// The message prefix tells the two stages apart: reading the file and decoding its text.
TEST(CatalogueTest, LoadNamesTheFailure) {
  testsupport::TempDir dir;
  auto missing = driver::loadTestMessages(dir.file("none.json"));
  ASSERT_FALSE(missing.ok());
  EXPECT_THAT(missing.message(), testing::StartsWith("Error reading test messages file: "));
  EXPECT_THAT(missing.message(), testing::HasSubstr("none.json"));

  // An empty path is a read error and not an empty catalogue.
  auto emptyPath = driver::loadTestMessages("");
  ASSERT_FALSE(emptyPath.ok());
  EXPECT_THAT(emptyPath.message(), testing::StartsWith("Error reading test messages file: "));

  // The file is readable and valid JSON, but its top level is an object, so the failure comes from
  // the decoding stage.
  testsupport::writeTextFile(dir.path() / "bad.json", "{}");
  auto bad = driver::loadTestMessages(dir.file("bad.json"));
  ASSERT_FALSE(bad.ok());
  EXPECT_THAT(bad.message(), testing::StartsWith("Error unmarshalling test messages: "));
}

}  // namespace
