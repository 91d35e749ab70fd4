/*
 * Compares the golden form of JSON responses, an indented text, with whole expected strings. Most
 * cases start from JSON text: readResponseText delivers it to the reader in one piece, and
 * goldenOf writes the object that comes back, so reading and writing are covered together. The
 * others hand goldenOf an object or std::nullopt built in the test, which leaves the reader out.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "json/writer.h"
#include "piece_source.h"
#include "support/golden_form_example.h"

namespace {

using json::Array;
using json::NumberText;
using json::Object;

std::string goldenOf(const json::MaybeObject& object) {
  std::string out;
  json::appendGoldenForm(out, object);
  return out;
}

/// The golden form of a response read from `text`.
std::string goldenOfResponse(const std::string& text) {
  auto response = jsontest::readResponseText(text);
  // A failed read becomes text that begins with "error: ", so a comparison with an expected golden
  // prints the reader's message.
  if (!response.ok()) return "error: " + response.message();
  return goldenOf(response.value());
}

TEST(GoldenForm, MatchesTheRecordedLayout) {
  EXPECT_EQ(goldenOfResponse(testsupport::kExampleResponseText), testsupport::kExampleGolden);
}

TEST(GoldenForm, NullAndEmptyResponses) {
  EXPECT_EQ(goldenOfResponse("null"), "null\n");
  EXPECT_EQ(goldenOfResponse("{}"), "{}\n");
  EXPECT_EQ(goldenOf(std::nullopt), "null\n");
}

TEST(GoldenForm, IndentsEveryLevelByTwoSpaces) {
  const std::string golden = goldenOfResponse(R"({"a":[[{"b":[false,[]]}],{}],"c":"d"})");
  EXPECT_EQ(golden,
            "{\n"
            "  \"a\": [\n"
            "    [\n"
            "      {\n"
            "        \"b\": [\n"
            "          false,\n"
            "          []\n"
            "        ]\n"
            "      }\n"
            "    ],\n"
            "    {}\n"
            "  ],\n"
            "  \"c\": \"d\"\n"
            "}\n");
}

TEST(GoldenForm, ArrivalOrderOfMembersDoesNotMatter) {
  EXPECT_EQ(goldenOfResponse(R"({"b":1,"a":{"y":2,"x":3}})"), goldenOfResponse(R"({"a":{"x":3,"y":2},"b":1})"));
}

struct TextCase {
  const char* name;
  std::string responseText;  // a JSON string as the signer sends it
  std::string golden;        // the string as the golden form writes it
};

TEST(GoldenForm, WritesTextsWithOnlyTheNeededEscapes) {
  const std::vector<TextCase> cases = {
      {"escaped letter", R"("\u0041")", R"("A")"},
      {"escaped slash", R"("\/")", R"("/")"},
      {"escaped e-acute", R"("\u00e9")", "\"\xC3\xA9\""},
      {"tab, line feed, less-than and ampersand", R"("a\tb\nc<d&e>f")", R"("a\tb\nc<d&e>f")"},
      {"escape character", R"("\u001B")", R"("\u001b")"},
      {"other controls", R"("\u0000\u0001\u001f\b\f\r")", R"("\u0000\u0001\u001f\b\f\r")"},
      {"quote and backslash", R"("\"\\")", R"("\"\\")"},
      {"line and paragraph separators", "\"\xE2\x80\xA8\\u2029\"", R"("\u2028\u2029")"},
      {"DEL, U+FFFD and characters beyond ASCII raw", "\"\x7F\xEF\xBF\xBD\xF0\x9F\x98\x80\xFF\"",
       "\"\x7F\xEF\xBF\xBD\xF0\x9F\x98\x80\xEF\xBF\xBD\""},
  };
  for (const TextCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Each text is tried first as a member's value, then as a member's name, because both must be
    // escaped alike.
    EXPECT_EQ(goldenOfResponse("{\"k\":" + c.responseText + "}"), "{\n  \"k\": " + c.golden + "\n}\n");
    EXPECT_EQ(goldenOfResponse("{" + c.responseText + ":0}"), "{\n  " + c.golden + ": 0\n}\n");
  }
}

TEST(GoldenForm, NumbersKeepTheirReceivedText) {
  EXPECT_EQ(goldenOfResponse(R"({"a":[1.50,1e3,-0,1.0,1E+2]})"),
            "{\n  \"a\": [\n    1.50,\n    1e3,\n    -0,\n    1.0,\n    1E+2\n  ]\n}\n");
}

TEST(GoldenForm, DoublesUseTheWireNumberForm) {
  // A double built in code has no received text to keep: 1.0 is written as 1, while the 1.0 read
  // from text above stays 1.0.
  EXPECT_EQ(goldenOf(Object{{"d", 1e21}, {"e", 1.0}}), "{\n  \"d\": 1e+21,\n  \"e\": 1\n}\n");
}

}  // namespace
