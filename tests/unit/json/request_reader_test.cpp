/*
 * Tests readRequest(), which takes a complete text and accepts one JSON object or null, with white
 * space around it. Failures are checked for their error kind and, in two cases, for the words that
 * help to locate them. Accepted numbers become doubles, so the later tests look at rounding,
 * underflow and overflow.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "json/reader.h"

namespace {

using json::Array;
using json::Object;
using json::Value;

struct RejectCase {
  const char* name;
  std::string content;
};

TEST(ReadRequest, RejectsTextThatIsNotOneObjectOrNull) {
  // The last case is a 1 followed by 400 zeros. It is valid JSON syntax, but above the largest
  // double of about 1.8e308, so it is refused like 1e400.
  const std::vector<RejectCase> cases = {
      {"empty", ""},
      {"only white space", " \t\r\n"},
      {"array", "[]"},
      {"string", "\"sign\""},
      {"number", "1"},
      {"negative number", "-1"},
      {"true", "true"},
      {"false", "false"},
      {"byte-order mark", "\xEF\xBB\xBF{}"},
      {"second value", "{}{}"},
      {"trailing data", "{} x"},
      {"trailing data after null", "null,"},
      {"trailing comma in object", R"({"a":1,})"},
      {"trailing comma in array", R"({"a":[1,]})"},
      {"missing comma", R"({"a":1 "b":2})"},
      {"missing colon", R"({"a" 1})"},
      {"unquoted key", "{a:1}"},
      {"number key", "{1:1}"},
      {"leading comma", "{,}"},
      {"unclosed object", R"({"a":1)"},
      {"unclosed array", R"({"a":[1})"},
      {"mismatched bracket", R"({"a":[1}])"},
      {"form feed is no white space", "\f{}"},
      {"no-break space is no white space", "\xC2\xA0{}"},
      {"comment", "{} // note"},
      {"upper-case literal", R"({"a":TRUE})"},
      {"truncated literal", R"({"a":nul})"},
      {"overlong literal", R"({"a":nulll})"},
      {"leading zero", R"({"a":01})"},
      {"negative leading zero", R"({"a":-01})"},
      {"bare minus", R"({"a":-})"},
      {"plus sign", R"({"a":+1})"},
      {"leading point", R"({"a":.5})"},
      {"trailing point", R"({"a":1.})"},
      {"empty exponent", R"({"a":1e})"},
      {"exponent sign only", R"({"a":1e+})"},
      {"hexadecimal", R"({"a":0x10})"},
      {"NaN", R"({"a":NaN})"},
      {"Infinity", R"({"a":Infinity})"},
      {"overflowing number", R"({"a":1e400})"},
      {"overflowing negative number", R"({"a":-1e400})"},
      {"overflowing integer", "{\"a\":1" + std::string(400, '0') + "}"},
  };
  for (const RejectCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto result = json::readRequest(c.content);
    ASSERT_FALSE(result.ok());
    EXPECT_FALSE(result.message().empty());
    EXPECT_EQ(result.kind(), common::ErrorKind::kGeneral);
  }
}

TEST(ReadRequest, NullIsAnAbsentObject) {
  auto result = json::readRequest(" null\n");
  // Success and absence are separate: the result is ok, yet the optional inside it is empty.
  ASSERT_TRUE(result.ok()) << result.message();
  EXPECT_FALSE(result.value().has_value());
}

TEST(ReadRequest, ReadsEveryKindOfValueInsideAnObject) {
  auto result = json::readRequest(
      " \r\n\t{ \"s\" : \"x\" , \"t\":true,\"f\":false,\"z\":null,"
      "\"a\":[ 1 , [] , {} , \"y\" ],\"o\":{\"in\":{}}} \n");
  ASSERT_TRUE(result.ok()) << result.message();
  // The integer 1 is expected as the double 1.0, as requests have no separate integer kind.
  const Object expected = {
      {"s", "x"},
      {"t", true},
      {"f", false},
      {"z", nullptr},
      {"a", Array{1.0, Array{}, Object{}, "y"}},
      {"o", Object{{"in", Object{}}}},
  };
  EXPECT_EQ(*result.value(), expected);
}

TEST(ReadRequest, LaterDuplicateKeysWin) {
  auto result = json::readRequest(R"({"a":1,"b":{"c":1,"c":[2]},"a":"last","\u0061":"escaped last"})");
  ASSERT_TRUE(result.ok()) << result.message();
  const Object expected = {{"a", "escaped last"}, {"b", Object{{"c", Array{2.0}}}}};
  EXPECT_EQ(*result.value(), expected);
}

struct NumberCase {
  const char* text;
  double value;
};

TEST(ReadRequest, ReadsNumbersAsTheNearestDouble) {
  // 9007199254740993 is 2^53 + 1, halfway between two doubles, and rounds to the even neighbour
  // 9007199254740992. The last two cases lie in the subnormal range and must not be flushed to
  // zero.
  const std::vector<NumberCase> cases = {
      {"0", 0.0},
      {"1.50", 1.5},
      {"-2.25", -2.25},
      {"1E3", 1000.0},
      {"1e+3", 1000.0},
      {"25e-1", 2.5},
      {"0.1", 0.1},
      {"123456789012345678901234567890", 1.2345678901234568e29},
      {"9007199254740993", 9007199254740992.0},
      {"1.7976931348623157e308", 1.7976931348623157e308},
      {"4.9e-324", 4.9e-324},
      {"1e-320", 1e-320},
  };
  for (const NumberCase& c : cases) {
    SCOPED_TRACE(c.text);
    auto result = json::readRequest(std::string("{\"n\":") + c.text + "}");
    ASSERT_TRUE(result.ok()) << result.message();
    EXPECT_EQ(result.value()->at("n").asDouble(), c.value);
  }
}

TEST(ReadRequest, UnderflowReadsAsZeroOfTheSameSign) {
  // 2e-324 is less than half of the smallest subnormal, about 4.94e-324, so it rounds to zero. A
  // zero with a huge exponent is still zero and must not be reported as an overflow.
  const std::vector<std::pair<std::string, bool>> cases = {
      {"1e-400", false},
      {"-1e-400", true},
      {"0.0000000000000000000000001e-330", false},
      {"-0", true},
      {"-0.0e5", true},
      {"0e999999999999999999999", false},
      {"2e-324", false},
  };
  for (const auto& [text, negative] : cases) {
    SCOPED_TRACE(text);
    auto result = json::readRequest("{\"n\":" + text + "}");
    ASSERT_TRUE(result.ok()) << result.message();
    const double n = result.value()->at("n").asDouble();
    EXPECT_EQ(n, 0.0);
    // Needed besides the comparison above, because -0.0 == 0.0 holds and would hide a lost sign.
    EXPECT_EQ(std::signbit(n), negative);
  }
}

TEST(ReadRequest, OverflowNamesTheRange) {
  auto result = json::readRequest(R"({"a":{"b":[1e400]}})");
  ASSERT_FALSE(result.ok());
  EXPECT_NE(result.message().find("out of the range"), std::string::npos) << result.message();
  // The message must quote the number itself, so that it can be found in a large request.
  EXPECT_NE(result.message().find("1e400"), std::string::npos) << result.message();
}

TEST(ReadRequest, SyntaxErrorsTellWhere) {
  auto result = json::readRequest(R"({"a":1,x})");
  ASSERT_FALSE(result.ok());
  // Offsets count from zero: in {"a":1,x} the comma is byte 6 and the offending x is byte 7.
  EXPECT_NE(result.message().find("offset 7"), std::string::npos) << result.message();
}

}  // namespace
