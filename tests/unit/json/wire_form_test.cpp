/*
 * Checks the compact JSON text that json::appendWireForm produces. Most cases go the whole way
 * from request text through json::readRequest to the writer, so they pin reading and writing
 * together. The others build the object in code, to test the writer by itself on appending, number
 * text and long strings.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "json/reader.h"
#include "json/writer.h"

namespace {

using json::Array;
using json::NumberText;
using json::Object;

std::string wireOf(const json::MaybeObject& object) {
  std::string out;
  json::appendWireForm(out, object);
  return out;
}

/// The wire form of a request read from `content`.
std::string wireOfRequest(const std::string& content) {
  // A failed read returns its message as the result, so the comparison in the test shows why a row
  // was rejected.
  auto request = json::readRequest(content);
  if (!request.ok()) return "error: " + request.message();
  return wireOf(request.value());
}

struct WireCase {
  const char* name;
  std::string content;
  std::string wire;
};

// Keys are ordered by their bytes, not by alphabet: the empty key comes first, then B (0x42), a
// (0x61), ab, and last the e-acute, which starts with 0xC3. Arrays keep their order.
TEST(WireForm, RewritesRequestsCompactlyInKeyOrder) {
  const std::vector<WireCase> cases = {
      {"example", R"({"type":"pdf","command":"sign","n":1.50,"x":"a<b"})",
       R"({"command":"sign","n":1.5,"type":"pdf","x":"a\u003cb"})"},
      {"null", " null ", "null"},
      {"empty object", "{ }", "{}"},
      {"white space dropped, arrays kept in order", "{ \"b\" : [ 3 , 1 , 2 ] , \"a\" : { } , \"c\" : [ ] }",
       R"({"a":{},"b":[3,1,2],"c":[]})"},
      {"nested keys sorted", R"({"z":{"b":1,"a":[{"d":true,"c":false}]},"y":null})",
       R"({"y":null,"z":{"a":[{"c":false,"d":true}],"b":1}})"},
      {"byte order of keys", "{\"\xC3\xA9\":1,\"a\":2,\"B\":3,\"ab\":4,\"\":5}",
       "{\"\":5,\"B\":3,\"a\":2,\"ab\":4,\"\xC3\xA9\":1}"},
      {"numbers", R"({"a":1.0,"b":1E3,"c":0.000001,"d":1.5e-7,"e":1e21,"f":1e-7,"g":-0,"h":100000000000000000000})",
       R"({"a":1,"b":1000,"c":0.000001,"d":1.5e-7,"e":1e+21,"f":1e-7,"g":-0,"h":100000000000000000000})"},
      {"escapes resolved, not carried over", R"({"s":"\u00e9\/\u0041"})", "{\"s\":\"\xC3\xA9/A\"}"},
      {"HTML characters escaped", R"({"<&>":"<a href='x'>&amp;</a>"})",
       R"({"\u003c\u0026\u003e":"\u003ca href='x'\u003e\u0026amp;\u003c/a\u003e"})"},
      {"quote and backslash", R"({"s":"say \"hi\" \\ bye"})", R"({"s":"say \"hi\" \\ bye"})"},
      {"short control escapes", R"({"s":"\b\f\n\r\t"})", R"({"s":"\b\f\n\r\t"})"},
      {"other controls in lower-case hex", R"({"s":"\u0000\u0001\u001B\u001f"})",
       R"({"s":"\u0000\u0001\u001b\u001f"})"},
      {"line and paragraph separators", "{\"s\":\"a\xE2\x80\xA8" "b\\u2029\"}", R"({"s":"a\u2028b\u2029"})"},
      {"DEL and other characters raw", "{\"s\":\"\x7F\xE2\x82\xAC\xE2\x80\xA7\xF0\x9F\x98\x80\"}",
       "{\"s\":\"\x7F\xE2\x82\xAC\xE2\x80\xA7\xF0\x9F\x98\x80\"}"},
      {"invalid bytes go out as U+FFFD", "{\"s\":\"\xFF\"}", "{\"s\":\"\xEF\xBF\xBD\"}"},
  };
  for (const WireCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(wireOfRequest(c.content), c.wire);
  }
}

TEST(WireForm, AppendsToWhatIsThere) {
  std::string out = "prefix:";
  json::appendWireForm(out, json::MaybeObject(Object{{"a", "b"}}));
  EXPECT_EQ(out, R"(prefix:{"a":"b"})");
}

TEST(WireForm, WritesNumberTextAsIs) {
  // NumberText goes out unaltered, so 1.50 stays 1.50, whereas the request route in the test above
  // turns it into 1.5.
  const json::MaybeObject object = Object{{"n", Array{NumberText{"1.50"}, NumberText{"1e3"}}}};
  EXPECT_EQ(wireOf(object), R"({"n":[1.50,1e3]})");
}

TEST(WireForm, LongStringsWithScatteredEscapes) {
  // Escapes at every alignment relative to the 8-byte bulk scan.
  std::string text;
  std::string expected;
  // The run of x grows from 0 to 8 and starts over, and each round adds 5 more bytes, so the <
  // lands at offsets 0, 6, 13 and so on, which are 0, 6 and 5 modulo 8.
  for (int i = 0; i < 64; ++i) {
    text += std::string(static_cast<std::size_t>(i % 9), 'x') + "<\n\xE2\x80\xA8";
    expected += std::string(static_cast<std::size_t>(i % 9), 'x') + "\\u003c\\n\\u2028";
  }
  EXPECT_EQ(wireOf(Object{{"s", text}}), "{\"s\":\"" + expected + "\"}");
}

}  // namespace
