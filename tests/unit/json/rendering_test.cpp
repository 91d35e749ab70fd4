/*
 * Tests the compact one-line style, map[key:value] and [a b], that appendRendering() gives to
 * requests, responses and single values. Members appear in byte order of their keys, and strings
 * are written raw, without quotes or escapes. Numbers depend on their origin: a request's are
 * formatted from doubles, a response's keep their received text.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "json/reader.h"
#include "json/writer.h"
#include "piece_source.h"

namespace {

using json::Array;
using json::NumberText;
using json::Object;
using json::Value;

std::string renderingOf(const json::MaybeObject& object) {
  std::string out;
  json::appendRendering(out, object);
  return out;
}

// Overload for a bare value. A null value renders as <nil> here, while an absent object passed to
// the other overload renders as map[].
std::string renderingOf(const Value& value) {
  std::string out;
  json::appendRendering(out, value);
  return out;
}

struct RenderCase {
  const char* name;
  std::string content;
  std::string rendering;
};

TEST(Rendering, RendersRequestsForTheDetailedLog) {
  // Because strings stay raw, a line feed inside one breaks the rendering over two lines. The
  // number 1.50 shows as 1.5, since reading a request keeps the double and not its spelling.
  const std::vector<RenderCase> cases = {
      {"example", R"({"type":"pdf","command":"sign","n":1.50,"x":"a<b"})", "map[command:sign n:1.5 type:pdf x:a<b]"},
      {"null request", "null", "map[]"},
      {"empty object", "{}", "map[]"},
      {"nested values", R"({"b":[1,"two",true,false,null,[],{}],"a":{"d":{},"c":"x y"}})",
       "map[a:map[c:x y d:map[]] b:[1 two true false <nil> [] map[]]]"},
      {"strings raw", R"({"s":"line\nbreak \"quoted\" <&> \u00e9"})",
       "map[s:line\nbreak \"quoted\" <&> \xC3\xA9]"},
      {"numbers", R"({"a":1.0,"b":1000000,"c":1234567,"d":123456,"e":0.0001,"f":0.00001,"g":1e-7,"h":1e21})",
       "map[a:1 b:1e+06 c:1.234567e+06 d:123456 e:0.0001 f:1e-05 g:1e-07 h:1e+21]"},
      {"keys in byte order", "{\"\xC3\xA9\":1,\"a\":2,\"B\":3}", "map[B:3 a:2 \xC3\xA9:1]"},
  };
  for (const RenderCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto request = json::readRequest(c.content);
    ASSERT_TRUE(request.ok()) << request.message();
    EXPECT_EQ(renderingOf(request.value()), c.rendering);
  }
}

TEST(Rendering, ResponseNumbersRenderAsReceived) {
  // The same spellings in a request would lose their form: 1E3 would render as 1000.
  auto response = jsontest::readResponseText(R"({"a":1.50,"b":1E3,"c":[-0]})");
  ASSERT_TRUE(response.ok()) << response.message();
  EXPECT_EQ(renderingOf(response.value()), "map[a:1.50 b:1E3 c:[-0]]");
}

TEST(Rendering, RendersSingleValuesAsTheErrorOfAVerdict) {
  EXPECT_EQ(renderingOf(Value()), "<nil>");
  EXPECT_EQ(renderingOf(Value("plain text")), "plain text");
  EXPECT_EQ(renderingOf(Value(Object{{"code", NumberText{"42"}}, {"message", "bad"}})), "map[code:42 message:bad]");
  EXPECT_EQ(renderingOf(Value(Array{"a", "b"})), "[a b]");
  EXPECT_EQ(renderingOf(Value(false)), "false");
  EXPECT_EQ(renderingOf(Value(1e6)), "1e+06");
}

}  // namespace
