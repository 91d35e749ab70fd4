// One response and its golden form, byte for byte, shared by the tests of
// the form's writer and of the golden files that hold it: members arriving
// in the order e, b, a, B come out sorted, every level indented by two
// spaces, the number as its text.
#pragma once

#include "json/value.h"

namespace testsupport {

/// The response as the signer sends it.
inline constexpr const char* kExampleResponseText = R"({"e":[],"b":{"d":null,"c":true},"a":["x",{}],"B":1.50})";

/// The same response as a value.
inline json::Object exampleResponse() {
  return json::Object{
      {"e", json::Array{}},
      {"b", json::Object{{"d", nullptr}, {"c", true}}},
      {"a", json::Array{"x", json::Object{}}},
      {"B", json::NumberText{"1.50"}},
  };
}

/// Its golden form.
inline constexpr const char* kExampleGolden =
    "{\n"
    "  \"B\": 1.50,\n"
    "  \"a\": [\n"
    "    \"x\",\n"
    "    {}\n"
    "  ],\n"
    "  \"b\": {\n"
    "    \"c\": true,\n"
    "    \"d\": null\n"
    "  },\n"
    "  \"e\": []\n"
    "}\n";

}  // namespace testsupport
