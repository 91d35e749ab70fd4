/*
 * Applies ignore paths to parsed responses and compares both the compact text that results and the
 * number of values replaced. Each table row goes through `apply`, which parses the response,
 * compiles the path list, lets `golden::ignoreValues` edit the object in place and writes the
 * object out again. The text is rebuilt from the object, so the expected strings follow the
 * writer's key order: "a.b" before "a" in the input comes out after it. Rows share no state.
 */
#include "golden/ignored_values.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "json/reader.h"
#include "json/writer.h"

namespace {

/// The compact form of `response` with `paths` (a -ignore list) applied, and
/// how many values were replaced.
struct Applied {
  std::string form;
  std::size_t replaced;
};

// Runs one row from text to text. Parse and compile errors are recorded as failures and replaced
// by default values, so the row goes on to its comparisons and the messages show which step went
// wrong.
Applied apply(const std::string& response, const std::string& paths) {
  common::Result<json::MaybeObject> parsed = json::readRequest(response);
  EXPECT_TRUE(parsed.ok()) << parsed.message();
  common::Result<config::ResponsePaths> compiled = config::compileResponsePathList(paths);
  EXPECT_TRUE(compiled.ok()) << compiled.message();
  json::MaybeObject object = parsed.ok() ? std::move(parsed).value() : json::MaybeObject();
  // Edits `object` in place, so it has to run before the object is written below.
  const std::size_t replaced = golden::ignoreValues(object, compiled.ok() ? compiled.value() : config::ResponsePaths());
  std::string form;
  // The writer appends to its first argument, which is why `form` starts out empty.
  json::appendWireForm(form, object);
  return {form, replaced};
}

TEST(IgnoreValuesTest, ReplacesTheValueAtEachPathAndKeepsItsKey) {
  struct Case {
    const char* name;
    const char* response;
    const char* paths;
    const char* expected;
    std::size_t replaced;
  };
  // The count goes up once for each replacement a path makes, in list order. With "a,a" the first
  // path replaces 1 and the second replaces the text "(ignored)" again, which gives 2. With
  // "a,a.b" the first path turns `a` into a text, so the second finds no member `b` and the count
  // stays 1. In "timestamps.*.time" two of the four elements have the key; the object without it
  // and the number 7 are passed over, giving 2.
  const std::vector<Case> cases = {
      {"a top-level key", R"j({"signature":"AAAA","status":"ok"})j", "signature",
       R"j({"signature":"(ignored)","status":"ok"})j", 1},
      // Whatever the value is, an object or a list included.
      {"values of every kind", R"j({"a":{"x":[1,2]},"b":[{}],"c":null,"d":true,"e":5})j", "a,b,c,d,e",
       R"j({"a":"(ignored)","b":"(ignored)","c":"(ignored)","d":"(ignored)","e":"(ignored)"})j", 5},
      {"a nested key", R"j({"certificate":{"serialNumber":"01","subject":"CN=x"}})j", "certificate.serialNumber",
       R"j({"certificate":{"serialNumber":"(ignored)","subject":"CN=x"}})j", 1},
      {"a star over a list", R"j({"timestamps":[{"time":"t1","tsa":"A"},{"time":"t2"},{"tsa":"C"},7]})j",
       "timestamps.*.time",
       R"j({"timestamps":[{"time":"(ignored)","tsa":"A"},{"time":"(ignored)"},{"tsa":"C"},7]})j", 2},
      {"a star over an object's members", R"j({"times":{"a":{"t":1},"b":{"t":2,"u":3}}})j", "times.*.t",
       R"j({"times":{"a":{"t":"(ignored)"},"b":{"t":"(ignored)","u":3}}})j", 2},
      {"a star at the end", R"j({"a":[1,[2]],"b":1})j", "a.*", R"j({"a":["(ignored)","(ignored)"],"b":1})j", 2},
      {"a star at the top", R"j({"a":{"t":1},"b":{"t":2},"c":3})j", "*.t",
       R"j({"a":{"t":"(ignored)"},"b":{"t":"(ignored)"},"c":3})j", 2},
      // Keys match exactly, case included; an escaped dot is part of the key.
      {"case counts", R"j({"Signature":"A","signature":"B"})j", "signature",
       R"j({"Signature":"A","signature":"(ignored)"})j", 1},
      {"a key with a dot", R"j({"a.b":1,"a":{"b":2}})j", R"j(a\.b)j", R"j({"a":{"b":2},"a.b":"(ignored)"})j", 1},
      {"a key that is a star", R"j({"*":1,"x":2})j", R"j(\*)j", R"j({"*":"(ignored)","x":2})j", 1},
      // A path that reaches nothing changes nothing.
      {"an absent key", R"j({"a":1})j", "b,a.b,a.*", R"j({"a":1})j", 0},
      {"a key segment does not index a list", R"j({"a":[{"b":1}]})j", "a.0.b,a.b", R"j({"a":[{"b":1}]})j", 0},
      {"a path through a text", R"j({"a":"text"})j", "a.*", R"j({"a":"text"})j", 0},
      // Paths apply in order: below a replaced value there is nothing more.
      {"a path below a replaced one", R"j({"a":{"b":1}})j", "a,a.b", R"j({"a":"(ignored)"})j", 1},
      {"the same path twice", R"j({"a":1})j", "a,a", R"j({"a":"(ignored)"})j", 2},
      {"no paths", R"j({"a":1})j", "", R"j({"a":1})j", 0},
      {"the null response", "null", "a,*", "null", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Applied applied = apply(c.response, c.paths);
    // The whole text is compared, so a changed neighbour or a lost key fails the row as well as a
    // wrong value.
    EXPECT_EQ(applied.form, c.expected);
    EXPECT_EQ(applied.replaced, c.replaced);
  }
}

}  // namespace
