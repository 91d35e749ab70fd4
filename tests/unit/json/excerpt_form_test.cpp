// The excerpt form: what a person reads of a request or response in the
// HTML report, bounded whatever the value holds.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "json/writer.h"
#include "piece_source.h"

namespace {

using json::ExcerptLimits;

// The first limit bounds the bytes shown of each string, the second those of the excerpt before
// its closing mark. The expected return value, whole, is false only for a cut at the second limit;
// shortened strings leave it true.
struct ExcerptCase {
  const char* name;
  std::string response;  // JSON text of the response
  ExcerptLimits limits;
  std::string excerpt;
  bool whole;
};

const std::string kCut = "\xE2\x80\xA6";  // …

TEST(ExcerptForm, ShowsTheGoldenLayoutWithLongStringsAndLongExcerptsCut) {
  // In the half-character row seven digits and a two-byte letter make 9 bytes; a cut at 8 would
  // split the letter, so 7 are shown.
  const std::vector<ExcerptCase> table = {
      {"within the limits: the golden form without its line feed", R"({"b":[1,"x"],"a":{}})", {8, 1000},
       "{\n  \"a\": {},\n  \"b\": [\n    1,\n    \"x\"\n  ]\n}", true},
      {"a string at the limit is whole", R"({"s":"12345678"})", {8, 1000}, "{\n  \"s\": \"12345678\"\n}", true},
      {"a longer one shows its start and its size", R"({"s":"123456789"})", {8, 1000},
       "{\n  \"s\": \"12345678\"" + kCut + " (cut: 9 bytes)\n}", true},
      {"never half a character", "{\"s\":\"1234567\xC3\xA9\"}", {8, 1000},
       "{\n  \"s\": \"1234567\"" + kCut + " (cut: 9 bytes)\n}", true},
      {"strings in arrays and nested objects too", R"({"l":["abcdefghij",{"k":"0123456789"}]})", {4, 1000},
       "{\n  \"l\": [\n    \"abcd\"" + kCut + " (cut: 10 bytes),\n    {\n      \"k\": \"0123\"" + kCut +
           " (cut: 10 bytes)\n    }\n  ]\n}",
       true},
      {"the whole cut at the size limit", R"({"a":"x","b":"y","c":"z"})", {100, 12},
       "{\n  \"a\": \"x\"\n" + kCut + " (cut here)", false},
      {"an absent object", "null", {8, 1000}, "null", true},
  };
  for (const ExcerptCase& row : table) {
    SCOPED_TRACE(row.name);
    auto response = jsontest::readResponseText(row.response);
    ASSERT_TRUE(response.ok()) << response.message();
    // Earlier text stays and does not count towards the limit: the 12-byte row still gets 12 bytes
    // after these 5.
    std::string out = "kept:";
    EXPECT_EQ(json::appendExcerptForm(out, response.value(), row.limits), row.whole);
    EXPECT_EQ(out, "kept:" + row.excerpt);
  }
}

TEST(ExcerptForm, StaysWithinItsLimitsForHugeValues) {
  // Tens of megabytes of signature and a hundred thousand small members.
  json::Object response{{"signature", std::string(30 * 1024 * 1024, 'A')}};
  json::Array list;
  for (int i = 0; i < 100000; ++i) list.emplace_back(std::string("element-") + std::to_string(i));
  response.emplace("z-list", std::move(list));  // after the signature
  std::string out;
  // The signature shrinks to 2048 bytes and its mark, so it is the list that runs into the size
  // limit.
  EXPECT_FALSE(json::appendExcerptForm(out, response, {2048, 64 * 1024}));
  // The extra 64 bytes leave room for the closing mark, which takes 15.
  EXPECT_LE(out.size(), 64 * 1024 + 64);
  EXPECT_NE(out.find("(cut: 31457280 bytes)"), std::string::npos);
}

}  // namespace
