// Ignore paths applied to a golden file's text: the same values as in the
// response they stand for, and every other byte kept.
#include "golden/ignored_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "golden/form.h"
#include "golden/ignored_values.h"
#include "json/reader.h"

namespace {

/// The whole text as one piece, then nothing.
class WholeText : public json::ByteSource {
 public:
  // The text is taken by value and moved into the field, so the source owns its bytes and does not
  // depend on the caller's string.
  explicit WholeText(std::string text) : text_(std::move(text)) {}
  common::Status readMore(std::string& out) override {
    // A second call fails instead of succeeding with no bytes, so a reader that keeps asking
    // cannot loop on this source.
    if (given_) return common::Error{"no more"};
    given_ = true;
    // Appended, not assigned: whatever the caller already holds in `out` stays in front of the new
    // bytes.
    out += text_;
    return common::Status();
  }

 private:
  std::string text_;
  bool given_ = false;
};

// Parses `text` through the streaming reader. A parse error is recorded as a test failure, but the
// helper still returns a default object, because a gtest ASSERT cannot be used in a function that
// returns a value.
json::MaybeObject response(const std::string& text) {
  WholeText source(text);
  common::Result<json::MaybeObject> read = json::readResponse(source);
  EXPECT_TRUE(read.ok()) << read.message();
  // `value()` is reached only when the read succeeded; the move hands the parsed object over
  // without copying it.
  return read.ok() ? std::move(read).value() : json::MaybeObject();
}

// Compiles the comma-separated list. A list that does not compile fails the test and then counts
// as no paths, so the comparisons that follow still run.
config::ResponsePaths compiled(const std::string& list) {
  common::Result<config::ResponsePaths> paths = config::compileResponsePathList(list);
  EXPECT_TRUE(paths.ok()) << paths.message();
  return paths.ok() ? paths.value() : config::ResponsePaths();
}

/// `text` with `paths` (a -ignore list) applied, and how many values were replaced.
struct Applied {
  std::string text;
  std::size_t replaced;
};

// Takes `text` by value because the replacement edits it in place; the caller's original stays as
// it was for later comparison.
Applied ignoredIn(std::string text, const std::string& paths) {
  // The edit has to be finished before the return below copies `text` into the result.
  const std::size_t replaced = golden::ignoreValuesInText(text, compiled(paths));
  return {text, replaced};
}

// The golden file recorded before the paths were ignored, with them applied,
// is the golden form of the response with them applied.
TEST(IgnoreValuesInTextTest, GivesTheGoldenFormOfTheResponseWithThePathsIgnored) {
  struct Case {
    const char* name;
    const char* response;
    const char* paths;
    std::size_t replaced;
  };
  // The counts are of distinct values, not of path matches. With "a.b.c,a.*" on
  // {"a":{"b":{"c":1},"d":2}} the star reaches a.b and a.d, and a.b.c lies inside a.b, so the
  // count is 2. A value that already reads "(ignored)" still counts as 1. The raw strings let a
  // backslash reach the path compiler, where `a\.b` names one key and a plain "a.b" names two
  // levels.
  const std::vector<Case> cases = {
      {"a top-level key", R"j({"signature":"AAAA","signingTime":"2027-01-04T10:00:00Z","status":"ok"})j",
       "signingTime,signature", 2},
      {"values of every kind", R"j({"a":{"x":[1,2]},"b":[{}],"c":null,"d":true,"e":5.50,"f":{},"g":[]})j",
       "a,b,c,d,e,f,g", 7},
      {"a nested key", R"j({"certificate":{"serialNumber":"01","subject":"CN=x"}})j", "certificate.serialNumber", 1},
      {"a star over a list", R"j({"timestamps":[{"time":"t1","tsa":"A"},{"time":"t2"},{"tsa":"C"},7]})j",
       "timestamps.*.time", 2},
      {"a star over an object's members", R"j({"times":{"a":{"t":1},"b":{"t":2,"u":3}}})j", "times.*.t", 2},
      {"a star at the end", R"j({"a":[1,[2,{"x":3}]],"b":1})j", "a.*", 2},
      {"a star at the top", R"j({"a":{"t":1},"b":{"t":2},"c":3})j", "*.t", 2},
      {"case counts", R"j({"Signature":"A","signature":"B"})j", "signature", 1},
      {"a key with a dot", R"j({"a.b":1,"a":{"b":2}})j", R"j(a\.b)j", 1},
      {"a key that is a star", R"j({"*":1,"x":2})j", R"j(\*)j", 1},
      {"escapes in keys and texts", R"j({"t\u00e9":"\u0041\n\t<&","x":"y"})j", "t\xC3\xA9", 1},
      {"an absent key", R"j({"a":1})j", "b,a.b,a.*", 0},
      {"a key segment does not index a list", R"j({"a":[{"b":1}]})j", "a.0.b,a.b", 0},
      {"a path through a text", R"j({"a":"text"})j", "a.*", 0},
      // A value reached by several paths, or inside one reached, is replaced once.
      {"a path below a replaced one", R"j({"a":{"b":1}})j", "a,a.b", 1},
      {"a path above a replaced one", R"j({"a":{"b":1,"c":2}})j", "a.b,a", 1},
      {"the same path twice", R"j({"a":1})j", "a,a", 1},
      {"a star and a key", R"j({"a":{"b":{"c":1},"d":2}})j", "a.b.c,a.*", 2},
      {"an ignored value recorded before", R"j({"a":"(ignored)","b":1})j", "a", 1},
      {"the empty object", "{}", "a,*", 0},
      {"the null response", "null", "a,*", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    json::MaybeObject answer = response(c.response);
    // The golden form has to be taken here, since the next statement changes `answer` in place and
    // the text before ignoring would be gone.
    const std::string recordedBefore = golden::buildGoldenForm(answer);
    // The count returned here is not compared with the one for the text, because the two differ
    // when paths overlap: for "a,a" the object version counts 2 and the text version 1.
    golden::ignoreValues(answer, compiled(c.paths));
    const Applied applied = ignoredIn(recordedBefore, c.paths);
    // Both routes must meet: ignoring in the recorded text gives the same bytes as ignoring in the
    // object and then building its golden form.
    EXPECT_EQ(applied.text, golden::buildGoldenForm(answer));
    EXPECT_EQ(applied.replaced, c.replaced);
  }
}

// These texts are not in golden form, so a version that parsed and rewrote the whole text would
// fail here even though it passes the test above.
TEST(IgnoreValuesInTextTest, KeepsEveryByteOutsideTheIgnoredValues) {
  struct Case {
    const char* name;
    std::string text;
    const char* paths;
    std::string expected;
  };
  // Each expected text differs from its input only where a value stood. In the first case `{"x" :
  // [ 1 ]}` becomes `"(ignored)"`, while the two spaces before it and the one after it remain.
  const std::vector<Case> cases = {
      // Spaces, key order, escapes and the written form of numbers stay as they were.
      {"a file written by hand", "{ \"t\" :  {\"x\" : [ 1 ]} , \"b\":1.0, \"a\":\"\\u0041\"}", "t",
       "{ \"t\" :  \"(ignored)\" , \"b\":1.0, \"a\":\"\\u0041\"}"},
      // Keys are matched decoded.
      {"an escaped key", "{\"\\u0074\": 5, \"t\\\"\": 6}", "t", "{\"\\u0074\": \"(ignored)\", \"t\\\"\": 6}"},
      {"no final line feed", "{\n  \"t\": 1\n}", "t", "{\n  \"t\": \"(ignored)\"\n}"},
      {"a byte-order mark", "\xEF\xBB\xBF{\"t\": 1}", "t", "\xEF\xBB\xBF{\"t\": \"(ignored)\"}"},
      {"every duplicate key", "{\"t\": 1, \"t\": [2]}", "t", "{\"t\": \"(ignored)\", \"t\": \"(ignored)\"}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ignoredIn(c.text, c.paths).text, c.expected);
  }
}

// Such a text must come back byte for byte with a count of 0, even where a part of it would match
// a path.
TEST(IgnoreValuesInTextTest, LeavesATextThatIsNotAnObjectAsItIs) {
  struct Case {
    const char* name;
    std::string text;
    const char* paths;
  };
  // In "JSON and more" the first object alone would match "t", but the text as a whole is not one
  // object, so nothing in it is edited. The last case is an object, and stays as it is because the
  // empty list compiles to no paths.
  const std::vector<Case> cases = {
      {"not JSON", "{\n  \"t\": 1,\n", "t"},
      {"JSON and more", "{\"t\": 1}\n{\"t\": 2}\n", "t"},
      {"the empty file", "", "t"},
      {"a list at the top", "[{\"t\": 1}]", "*,*.t"},
      {"a text at the top", "\"t\"", "t,*"},
      {"null", "null\n", "t,*"},
      {"no paths", "{\"t\": 1}", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Applied applied = ignoredIn(c.text, c.paths);
    EXPECT_EQ(applied.text, c.text);
    EXPECT_EQ(applied.replaced, 0u);
  }
}

}  // namespace
