// What an entry's `expect` and `maxMs` read as, and what an answer is found
// to miss: every matcher passing and failing, paths with "*", and every
// value the catalogue refuses, named with its entry.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "driver/catalogue.h"
#include "json/reader.h"
#include "requests/expectations.h"

namespace {

using requests::UnmetExpectation;

/// The entry of `catalogue`, which must decode and hold one entry.
driver::TestMessage entryOf(const std::string& catalogue) {
  common::Result<driver::DecodedCatalogue> decoded = driver::decodeTestMessages(catalogue, "cat.json");
  EXPECT_TRUE(decoded.ok()) << decoded.message();
  // A default entry stands in when there is not exactly one to return, so front() is not called on
  // an empty list and the caller can go on to its own checks.
  if (!decoded.ok() || decoded.value().messages.size() != 1) return {};
  return decoded.value().messages.front();
}

/// The unmet expectations of `expect` (an entry's expect value) in `response`.
std::vector<std::string> unmetIn(const std::string& expect, const std::string& response) {
  // The expect value is pasted in as JSON text, so a case can give anything the catalogue accepts,
  // null included.
  const driver::TestMessage entry = entryOf(R"([{"id": "T", "expect": )" + expect + "}]");
  common::Result<json::Value> value = json::readValue(response);
  EXPECT_TRUE(value.ok()) << value.message();
  // Stays empty unless the response is an object. A response of "null" therefore stands for an
  // answer that is absent, which one of the tests below relies on.
  json::MaybeObject object;
  if (value.ok() && value.value().isObject()) object = value.value().asObject();
  std::vector<std::string> texts;
  for (const UnmetExpectation& unmet : requests::unmetExpectations(entry.Expect, object)) {
    // Joins the three parts into one line, so that a case can state path, expectation and finding
    // as a single string.
    texts.push_back(unmet.path + ": expected " + unmet.expected + ", came " + unmet.came);
  }
  return texts;
}

// Shared by the matcher cases, which depend on its details: 1.50 has a trailing zero to tell
// comparison by text from comparison by value, "a.b" needs an escaped dot to be reached, "nul" is
// present but null while "missing" is not there, and "empty" gives * nothing to visit. A key added
// here is also visited by the cases that use * at the top.
const char* const kResponse = R"({"status": "ok", "n": 3, "f": 1.50, "error": "PIN incorreto",
  "list": ["a", "b", "c"], "obj": {"k": 1}, "sigs": [{"s": "x"}, {"s": "y"}], "nul": null, "t": true,
  "empty": [], "a.b": "dotted"})";

struct MatcherCase {
  const char* name;
  const char* expect;
  std::vector<std::string> unmet;  // empty: every expectation holds
};

// Adds nothing to the base; it exists to give the parameterised suite its name and the type of its
// cases.
class MatcherTest : public testing::TestWithParam<MatcherCase> {};

TEST_P(MatcherTest, HoldsOrSaysWhereWhatAndWhatCame) {
  // Compares the whole list, so an extra finding, a lost one or a change of order fails the case.
  EXPECT_EQ(unmetIn(GetParam().expect, kResponse), GetParam().unmet);
}

INSTANTIATE_TEST_SUITE_P(
    Matchers, MatcherTest,
    testing::Values(
        // A plain value: equal, numbers by their text.
        MatcherCase{"EqualText", R"({"status": "ok"})", {}},
        MatcherCase{"UnequalText", R"({"status": "no"})", {R"(status: expected "no", came "ok")"}},
        MatcherCase{"NumberByItsText", R"({"f": 1.50, "n": 3})", {}},
        MatcherCase{"SameNumberOtherText", R"({"f": 1.5})", {"f: expected 1.5, came 1.50"}},
        MatcherCase{"EqualObject", R"({"obj": {"equals": {"k": 1}}, "list": ["a", "b", "c"]})", {}},
        MatcherCase{"NullIsAValue", R"({"nul": null})", {}},
        MatcherCase{"AbsentIsNotNull", R"({"missing": null})", {"missing: expected null, came nothing"}},
        // Texts.
        MatcherCase{"Matches", R"({"error": {"matches": "incorreto$"}})", {}},
        MatcherCase{"MatchesNot", R"({"error": {"matches": "^Erro"}})",
                    {R"(error: expected a text matching /^Erro/, came "PIN incorreto")"}},
        MatcherCase{"MatchesOnlyTexts", R"({"n": {"matches": "3"}})", {"n: expected a text matching /3/, came 3"}},
        MatcherCase{"Contains", R"({"error": {"contains": "PIN"}})", {}},
        MatcherCase{"ContainsNot", R"({"error": {"contains": "pin"}})",
                    {R"(error: expected a text containing "pin", came "PIN incorreto")"}},
        // Presence.
        MatcherCase{"Exists", R"({"status": {"exists": true}, "missing": {"exists": false}})", {}},
        MatcherCase{"ExistsNot", R"({"missing": {"exists": true}})", {"missing: expected a value, came nothing"}},
        MatcherCase{"AbsentNot", R"({"error": {"exists": false}})",
                    {R"(error: expected no value, came "PIN incorreto")"}},
        MatcherCase{"MissingOnTheWay", R"({"obj.x.y": {"exists": false}, "status.k": {"exists": false}})", {}},
        // Types.
        MatcherCase{"Types",
                    R"({"status": {"type": "string"}, "n": {"type": "number"}, "obj": {"type": "object"},
                        "list": {"type": "array"}, "t": {"type": "boolean"}, "nul": {"type": "null"}})",
                    {}},
        MatcherCase{"WrongType", R"({"n": {"type": "string"}})", {"n: expected a string, came 3"}},
        MatcherCase{"TypeOfNothing", R"({"missing": {"type": "null"}})", {"missing: expected null, came nothing"}},
        // Counts and bounds.
        MatcherCase{"Count", R"({"list": {"count": 3}, "obj": {"count": 1}, "empty": {"count": 0}})", {}},
        MatcherCase{"WrongCount", R"({"list": {"count": 2}})", {"list: expected a count of 2, came a count of 3"}},
        MatcherCase{"CountOfAText", R"({"status": {"count": 2}})", {R"(status: expected a count of 2, came "ok")"}},
        MatcherCase{"Bounds", R"({"n": {"min": 3, "max": 3.5}, "list": {"min": 1, "max": 3}, "f": {"min": 1.5}})", {}},
        MatcherCase{"AboveMax", R"({"n": {"max": 2}})", {"n: expected at most 2, came 3"}},
        MatcherCase{"BelowMinCount", R"({"list": {"min": 4}})", {"list: expected at least 4, came a count of 3"}},
        MatcherCase{"BoundOfAText", R"({"status": {"min": 0}})", {R"(status: expected at least 0, came "ok")"}},
        // Paths with "*": every place must hold; a key with a dot is escaped.
        MatcherCase{"EveryElement", R"({"sigs.*.s": {"type": "string"}, "list.*": {"matches": "^[abc]$"}})", {}},
        MatcherCase{"OneElementFails", R"({"sigs.*.s": "x"})", {R"(sigs.1.s: expected "x", came "y")"}},
        MatcherCase{"ElementWithoutTheKey", R"({"sigs.*.t": {"exists": true}})",
                    {"sigs.0.t: expected a value, came nothing"}},
        MatcherCase{"NoElementHasIt", R"({"sigs.*.t": {"exists": false}})", {}},
        MatcherCase{"EmptyListHoldsVacuously", R"({"empty.*": {"type": "string"}})", {}},
        MatcherCase{"StarOverAText", R"({"status.*": {"exists": true}})", {"status.*: expected a value, came nothing"}},
        MatcherCase{"StarAtTheTop", R"({"*": {"exists": true}})", {}},
        MatcherCase{"EscapedKey", R"({"a\\.b": "dotted", "*": {"equals": "x"}})",
                    {R"(a\.b: expected "x", came "dotted")"}},
        // Every expectation is checked, paths in order and a matcher's checks in
        // the byte order of their names; each says where it first failed.
        MatcherCase{"SeveralUnmet", R"({"status": "no", "n": {"min": 5, "max": 1}})",
                    {R"(status: expected "no", came "ok")", "n: expected at most 1, came 3",
                     "n: expected at least 5, came 3"}}),
    [](const testing::TestParamInfo<MatcherCase>& info) { return info.param.name; });

TEST(ExpectTest, WhatCameIsCutToALine) {
  const std::string longText(500, 'x');
  const std::vector<std::string> unmet = unmetIn(R"({"s": "y"})", R"({"s": ")" + longText + R"("})");
  ASSERT_EQ(unmet.size(), 1u);
  // The cut comes after 80 characters: the opening quote and 79 x, then the ellipsis. The closing
  // quote is lost with the rest.
  EXPECT_EQ(unmet[0], "s: expected \"y\", came \"" + std::string(79, 'x') + "\u2026");
  // A large object is shown as far as the line goes.
  const std::vector<std::string> object =
      unmetIn(R"({"o": {"count": 0}})", R"({"o": {"k": ")" + longText + R"("}})");
  // A failed count reports the number of members and not the object, so the long text inside does
  // not matter and nothing is cut.
  EXPECT_THAT(object, testing::ElementsAre("o: expected a count of 0, came a count of 1"));
  const std::vector<std::string> equal = unmetIn(R"({"o": 1})", R"({"o": {"k": ")" + longText + R"("}})");
  ASSERT_EQ(equal.size(), 1u);
  // Here the object itself is shown, in compact form without the space after the colon. Its start
  // {"k":" takes 6 characters, which leaves 74 of the 80 for x.
  EXPECT_EQ(equal[0], "o: expected 1, came {\"k\":\"" + std::string(74, 'x') + "\u2026");
}

TEST(ExpectTest, AnAbsentResponseHoldsNothing) {
  // Without a response each path leads to nothing. That satisfies "exists": false, while an
  // expected value is reported as "came nothing" instead of the check being skipped.
  EXPECT_THAT(unmetIn(R"({"a": {"exists": false}})", "null"), testing::IsEmpty());
  EXPECT_THAT(unmetIn(R"({"a": 1})", "null"), testing::ElementsAre("a: expected 1, came nothing"));
}

TEST(ExpectTest, OnlyActionCanceledTrueExpectsACancellation) {
  // The short form and the one with "equals" mean the same, so both must be recognised.
  EXPECT_TRUE(requests::expectsCancellation(entryOf(R"([{"expect": {"actionCanceled": true}}])").Expect));
  EXPECT_TRUE(
      requests::expectsCancellation(entryOf(R"([{"expect": {"actionCanceled": {"equals": true}}}])").Expect));
  // Near misses. A type of boolean would accept true but does not ask for it, "true" is a text and
  // not the boolean, and x.actionCanceled is a different path. An empty or null expect asks for
  // nothing.
  for (const char* expect : {R"({"actionCanceled": false})", R"({"actionCanceled": {"type": "boolean"}})",
                             R"({"actionCanceled": "true"})", R"({"x.actionCanceled": true})", "{}", "null"}) {
    SCOPED_TRACE(expect);
    EXPECT_FALSE(requests::expectsCancellation(entryOf(std::string(R"([{"expect": )") + expect + "}]").Expect));
  }
}

TEST(ExpectTest, MaxMsAndMatcherNamesRead) {
  // Gives expect twice in different case, with a min in the first and a max in the second, so that
  // joining the two would show as a second expectation.
  const driver::TestMessage entry =
      entryOf(R"([{"id": "T", "maxMs": 1500, "Expect": {"n": {"MIN": 1}}, "expect": {"n": {"Max": 2}}}])");
  EXPECT_EQ(entry.MaxMs, 1500);
  // The last expect counts, as for every key; matcher names ignore case.
  EXPECT_EQ(unmetIn(R"({"n": {"Max": 2}})", R"({"n": 3})"), std::vector<std::string>{"n: expected at most 2, came 3"});
  // One expectation, and it is the max: the later object replaced the earlier one as a whole,
  // including what it said about the same path.
  ASSERT_EQ(entry.Expect.size(), 1u);
  EXPECT_EQ(entry.Expect[0].kind, requests::Expectation::Kind::kMax);
  // A null leaves the limit unset, as leaving the key out would. Zero is different: it is refused
  // as a value, as the next test shows.
  EXPECT_FALSE(entryOf(R"([{"maxMs": null}])").MaxMs.has_value());
}

TEST(ExpectTest, BadValuesAreCatalogueErrorsNamingTheEntry) {
  struct Case {
    const char* entry;
    const char* place;        ///< The entry, as the fault's place names it.
    const char* description;  ///< What is wrong, after the place.
  };
  // An object after a path is read as matchers, which is why {} is refused and a literal empty
  // object has to be written as {"equals": {}}. The value 1e999 is a well-formed JSON number but
  // lies beyond the range of a double, hence its own message. Where the type is right but the
  // value is not, the message quotes the value, as with -1 or "str"; otherwise it names the kind
  // found.
  const std::vector<Case> cases = {
      {R"({"id": "A", "expect": ["error"]})", R"(entry #2 (id "A"))",
       "the expect value is not an object of response paths and what each must hold (it is an array)"},
      {R"({"expect": "error"})", "entry #2",
       "the expect value is not an object of response paths and what each must hold (it is a string)"},
      {R"({"id": "A", "expect": {"a..b": 1}})", R"(entry #2 (id "A"))",
       R"(the expect path "a..b" has an empty segment)"},
      {R"({"expect": {"sig*": 1}, "id": "B"})", R"(entry #2 (id "B"))",
       R"(the expect path "sig*" has a * inside a key (write \* for a star in a key))"},
      {R"({"id": "A", "expect": {"error": {"like": "PIN"}}})", R"(entry #2 (id "A"))",
       R"(the expect matcher "like" at "error" is not one that testar knows (equals, matches, contains, exists, type, count, min, max))"},
      {R"({"id": "A", "expect": {"error": {}}})", R"(entry #2 (id "A"))",
       R"(the expect matcher at "error" is empty (an empty object is expected with {"equals": {}}))"},
      {R"({"id": "A", "expect": {"error": {"matches": 5}}})", R"(entry #2 (id "A"))",
       R"(the matches at "error" is not a regular expression (a text) (it is a number))"},
      {R"({"id": "A", "expect": {"error": {"contains": null}}})", R"(entry #2 (id "A"))",
       R"(the contains at "error" is not a text (it is null))"},
      {R"({"id": "A", "expect": {"x": {"exists": "yes"}}})", R"(entry #2 (id "A"))",
       R"(the exists at "x" is not true or false (it is a string))"},
      {R"({"id": "A", "expect": {"x": {"type": "str"}}})", R"(entry #2 (id "A"))",
       R"(the type at "x" is not one of "string", "number", "object", "array", "boolean", "null" (it is "str"))"},
      {R"({"id": "A", "expect": {"x": {"type": 1}}})", R"(entry #2 (id "A"))",
       R"(the type at "x" is not one of "string", "number", "object", "array", "boolean", "null" (it is a number))"},
      {R"({"id": "A", "expect": {"x": {"count": -1}}})", R"(entry #2 (id "A"))",
       R"(the count at "x" is not a whole number of 0 or more (it is -1))"},
      {R"({"id": "A", "expect": {"x": {"count": 1.5}}})", R"(entry #2 (id "A"))",
       R"(the count at "x" is not a whole number of 0 or more (it is 1.5))"},
      {R"({"id": "A", "expect": {"x": {"min": "1"}}})", R"(entry #2 (id "A"))",
       R"(the min at "x" is not a number (it is a string))"},
      {R"({"id": "A", "expect": {"x": {"max": 1e999}}})", R"(entry #2 (id "A"))",
       R"(the max at "x" is too large)"},
      {R"({"id": "A", "maxMs": "1000"})", R"(entry #2 (id "A"))",
       "the maxMs value is not a positive whole number of milliseconds (it is a string)"},
      {R"({"id": "A", "maxMs": 0})", R"(entry #2 (id "A"))",
       "the maxMs value is not a positive whole number of milliseconds (it is 0)"},
      {R"({"id": "A", "maxMs": 1.5})", R"(entry #2 (id "A"))",
       "the maxMs value is not a positive whole number of milliseconds (it is 1.5)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    // A valid entry goes first, so the one at fault is #2 and a position stuck at 1 would be
    // noticed.
    common::Result<driver::DecodedCatalogue> decoded =
        driver::decodeTestMessages(std::string(R"([{"id": "OK"}, )") + c.entry + "]", "cat.json");
    ASSERT_FALSE(decoded.ok());
    // The column differs from case to case, so the message is checked at both ends and the number
    // left open. The check after the loop pins one column in full.
    EXPECT_THAT(decoded.message(), testing::StartsWith("cat.json, line 1, column "));
    EXPECT_THAT(decoded.message(), testing::EndsWith(std::string(", ") + c.place + ": " + c.description));
  }
  // The place is that of the value at fault.
  common::Result<driver::DecodedCatalogue> slow =
      driver::decodeTestMessages(R"([{"id": "OK"}, {"id": "A", "maxMs": 0}])", "cat.json");
  ASSERT_FALSE(slow.ok());
  // Column 37 is the 0 itself, not the maxMs key before it, counted from the start of the line
  // through the first entry.
  EXPECT_EQ(slow.message(), R"(cat.json, line 1, column 37, entry #2 (id "A"): the maxMs value is not a positive )"
                            "whole number of milliseconds (it is 0)");
  // An expression the library refuses says why.
  common::Result<driver::DecodedCatalogue> decoded =
      driver::decodeTestMessages(R"([{"id": "A", "expect": {"error": {"matches": "("}}}])", "cat.json");
  ASSERT_FALSE(decoded.ok());
  // The reason after the colon comes from the regular expression library and may differ between
  // implementations, so the match stops before it.
  EXPECT_THAT(decoded.message(), testing::HasSubstr(R"(entry #1 (id "A"): the matches expression "(" at "error" is not one that compiles: )"));
}

}  // namespace
