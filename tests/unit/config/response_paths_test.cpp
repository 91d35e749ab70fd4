/*
 * Checks how the text of a response path becomes segments, and how a comma-separated list becomes
 * several paths. Each test walks a table, compiles every entry and compares either the compiled
 * value or the whole failure message. Single paths go through compileResponsePath and lists
 * through compileResponsePathList, whose messages must also say which path was refused.
 */
#include "config/response_paths.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using config::compileResponsePathList;
using config::compileResponsePath;
using config::ResponsePaths;
using config::PathSegment;

// Builds the segment for a literal key. The false flag is what keeps an escaped star, key("*"),
// different from kAny.
PathSegment key(std::string text) { return PathSegment{false, std::move(text)}; }
const PathSegment kAny{true, ""};

TEST(ResponsePathTest, CompilesKeysStarsAndEscapes) {
  struct Case {
    const char* text;
    std::vector<PathSegment> segments;
  };
  const std::vector<Case> cases = {
      {"signature", {key("signature")}},
      {"certificate.serialNumber", {key("certificate"), key("serialNumber")}},
      {"timestamps.*.time", {key("timestamps"), kAny, key("time")}},
      {"*", {kAny}},
      {"*.*", {kAny, kAny}},
      // Escaped, a dot, a star, a comma and a backslash belong to the key.
      {R"(a\.b)", {key("a.b")}},
      {R"(\*)", {key("*")}},
      {R"(x.a\*b)", {key("x"), key("a*b")}},
      {R"(\.)", {key(".")}},
      {R"(a\\.b)", {key("a\\"), key("b")}},
      {R"(a\,b)", {key("a,b")}},
      // In one path a plain comma is part of a key; nothing is trimmed.
      {"a,b", {key("a,b")}},
      {" a . b", {key(" a "), key(" b")}},
      {"caf\xC3\xA9", {key("caf\xC3\xA9")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    common::Result<config::ResponsePath> path = compileResponsePath(c.text);
    // Stops here on a refusal, since the lines below read the value, which only a successful
    // result holds.
    ASSERT_TRUE(path.ok()) << path.message();
    // The text is kept as written, escapes included; only the segments are unescaped.
    EXPECT_EQ(path.value().text, c.text);
    EXPECT_EQ(path.value().segments, c.segments);
  }
}

TEST(ResponsePathTest, RefusesWhatCannotBeAPath) {
  struct Case {
    const char* text;
    const char* message;
  };
  // A star must be a whole segment, so ** and *\* are refused just like a*.
  const std::vector<Case> cases = {
      {"", "is empty"},
      {".", "has an empty segment"},
      {"a.", "has an empty segment"},
      {".a", "has an empty segment"},
      {"a..b", "has an empty segment"},
      {"a*", R"(has a * inside a key (write \* for a star in a key))"},
      {"**", R"(has a * inside a key (write \* for a star in a key))"},
      {R"(*\*)", R"(has a * inside a key (write \* for a star in a key))"},
      {"a\\", "ends with a lone backslash"},
      {R"(a\b)", R"(has a backslash before "b" (the escapes are \. \* \, and \\))"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    common::Result<config::ResponsePath> path = compileResponsePath(c.text);
    ASSERT_FALSE(path.ok());
    EXPECT_EQ(path.message(), c.message);
  }
}

TEST(IgnoreListTest, SplitsAtCommasThatAreNotEscaped) {
  struct Case {
    const char* list;
    std::vector<std::string> texts;
    std::vector<std::vector<PathSegment>> segments;
  };
  // An empty list is valid and gives no paths, although an empty single path is refused.
  const std::vector<Case> cases = {
      {"", {}, {}},
      {"signature", {"signature"}, {{key("signature")}}},
      {"signingTime,timestamps.*.time",
       {"signingTime", "timestamps.*.time"},
       {{key("signingTime")}, {key("timestamps"), kAny, key("time")}}},
      {R"(a\,b,c)", {R"(a\,b)", "c"}, {{key("a,b")}, {key("c")}}},
      {R"(a\\,b)", {R"(a\\)", "b"}, {{key("a\\")}, {key("b")}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.list);
    common::Result<ResponsePaths> paths = compileResponsePathList(c.list);
    ASSERT_TRUE(paths.ok()) << paths.message();
    // The sizes must match before the loop, which indexes both by the same i.
    ASSERT_EQ(paths.value().size(), c.texts.size());
    for (std::size_t i = 0; i < c.texts.size(); ++i) {
      EXPECT_EQ(paths.value()[i].text, c.texts[i]);
      EXPECT_EQ(paths.value()[i].segments, c.segments[i]);
    }
  }
}

TEST(IgnoreListTest, RefusalsNameThePath) {
  struct Case {
    const char* list;
    const char* message;
  };
  // Empty paths get one message without a name, as there is nothing to quote. In the last case the
  // quoted path shows its single backslash doubled.
  const std::vector<Case> cases = {
      {",", "a comma leaves an empty path (at an end, or two in a row)"},
      {"a,", "a comma leaves an empty path (at an end, or two in a row)"},
      {",a", "a comma leaves an empty path (at an end, or two in a row)"},
      {"a,,b", "a comma leaves an empty path (at an end, or two in a row)"},
      {"ok,a..b", R"(the path "a..b" has an empty segment)"},
      {"sig*", R"(the path "sig*" has a * inside a key (write \* for a star in a key))"},
      {"a\\", R"(the path "a\\" ends with a lone backslash)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.list);
    common::Result<ResponsePaths> paths = compileResponsePathList(c.list);
    ASSERT_FALSE(paths.ok());
    EXPECT_EQ(paths.message(), c.message);
  }
}

}  // namespace
