/*
 * Checks the JUnit XML that junitXml makes from a suite held in memory. Small builders make passed
 * and failed cases, and the tests look at the result in up to three ways: the exact text, what a
 * parser reads back, and whether the schema accepts it. The exact text pins the escaping, the
 * parser shows that a reader gets the intended value, and the schema guards the structure. Tests
 * on special characters put the same texts in each place of the Place list, through suiteWith to
 * write and readBack to read.
 */
#include "report/junit_report.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "support/xml_reading.h"

namespace report {
namespace {

using namespace std::string_literals;
using testsupport::Element;
using testsupport::parseXml;
using testsupport::validAgainstSchema;


// Leaves the failed and skipped flags, the message and the output at their defaults; tests that
// need a skipped case or a case with output start from this one and set those fields.
JUnitCase passed(const std::string& name, const std::string& command, double seconds) {
  JUnitCase c;
  c.name = name;
  c.classname = command;
  c.seconds = seconds;
  return c;
}

// Starts from a passed case, so the fields common to both are filled in one place.
JUnitCase failed(const std::string& name, const std::string& command, double seconds, const std::string& message,
                 const std::string& type, const std::string& body) {
  JUnitCase c = passed(name, command, seconds);
  c.failed = true;
  c.message = message;
  c.type = type;
  c.body = body;
  return c;
}

// The suite's own time is not the sum of its cases: 12.3456 is written as 12.346 although the
// cases add up to more than 600 seconds. The name is left at its default, which the expected
// document shows. The last case has an empty classname and an empty body, to cover both.
JUnitSuite exampleSuite() {
  JUnitSuite suite;
  suite.seconds = 12.3456;
  suite.timestamp = "2026-12-16T05:23:43";
  suite.cases = {
      passed("PDF-1", "sign", 0.012),
      failed("XML-2", "signxml", 1.5, "the response has an error", "Failure",
             "{\n  \"error\": \"bad document\"\n}\n"),
      failed("SLOW", "", 600, "no response in 600 s", "Timeout", ""),
  };
  return suite;
}

// The failure's closing tag follows the body directly, without indentation, because added spaces
// would become part of the text a parser reads. An empty body gives a self-closing failure
// element, while an empty classname is still written as an attribute.
TEST(JUnitReport, WritesTheDocument) {
  EXPECT_EQ(junitXml(exampleSuite()),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<testsuite name=\"testar\" tests=\"3\" failures=\"2\" errors=\"0\" skipped=\"0\" time=\"12.346\" "
            "timestamp=\"2026-12-16T05:23:43\">\n"
            "  <testcase name=\"PDF-1\" classname=\"sign\" time=\"0.012\"/>\n"
            "  <testcase name=\"XML-2\" classname=\"signxml\" time=\"1.500\">\n"
            "    <failure message=\"the response has an error\" type=\"Failure\">{\n"
            "  \"error\": \"bad document\"\n"
            "}\n"
            "</failure>\n"
            "  </testcase>\n"
            "  <testcase name=\"SLOW\" classname=\"\" time=\"600.000\">\n"
            "    <failure message=\"no response in 600 s\" type=\"Timeout\"/>\n"
            "  </testcase>\n"
            "</testsuite>\n");
}

TEST(JUnitReport, ReadsBackAsTheRunWas) {
  Element root;
  ASSERT_TRUE(parseXml(junitXml(exampleSuite()), root));
  EXPECT_EQ(root.name, "testsuite");
  // Fatal, because the indexing below would read past the end if cases were missing.
  ASSERT_EQ(root.children.size(), 3u);
  const Element& second = root.children[1];
  EXPECT_EQ(second.name, "testcase");
  // Comparing the whole map also catches an attribute that should not be there.
  EXPECT_EQ(second.attributes, (std::map<std::string, std::string>{
                                   {"name", "XML-2"}, {"classname", "signxml"}, {"time", "1.500"}}));
  ASSERT_EQ(second.children.size(), 1u);
  EXPECT_EQ(second.children[0].name, "failure");
  EXPECT_EQ(second.children[0].attributes,
            (std::map<std::string, std::string>{{"message", "the response has an error"}, {"type", "Failure"}}));
  EXPECT_EQ(second.children[0].text, "{\n  \"error\": \"bad document\"\n}\n");
  EXPECT_TRUE(root.children[0].children.empty());
  EXPECT_EQ(root.children[2].children.at(0).text, "");
}

// The expected counts are strings because they are compared with attribute text.
struct Counts {
  const char* name;
  std::vector<bool> failures;  // one per case
  std::string tests;
  std::string failed;
};

TEST(JUnitReport, CountsTestsAndFailuresFromTheCases) {
  const std::vector<Counts> table = {
      {"no test", {}, "0", "0"},
      {"one passed", {false}, "1", "0"},
      {"one failed", {true}, "1", "1"},
      {"mixed", {true, false, false, true, true}, "5", "3"},
  };
  for (const Counts& row : table) {
    SCOPED_TRACE(row.name);
    JUnitSuite suite;
    for (std::size_t i = 0; i < row.failures.size(); ++i) {
      // Distinct ids keep the renaming of repeated names out of this test.
      const std::string id = "T" + std::to_string(i);
      suite.cases.push_back(row.failures[i] ? failed(id, "sign", 0.5, "why", "Failure", "details")
                                            : passed(id, "sign", 0.5));
    }
    const std::string xml = junitXml(suite);
    Element root;
    ASSERT_TRUE(parseXml(xml, root));
    // For a missing attribute the subscript yields an empty string, which fails the comparison
    // instead of stopping the test.
    EXPECT_EQ(root.attributes["tests"], row.tests);
    EXPECT_EQ(root.attributes["failures"], row.failed);
    EXPECT_EQ(root.attributes["errors"], "0");
    EXPECT_EQ(root.attributes["skipped"], "0");
    EXPECT_EQ(root.children.size(), row.failures.size());
    EXPECT_TRUE(validAgainstSchema(xml, testsupport::kJUnitSchema));
  }
}

// A skipped case counts among the tests but not among the failures: three cases, one of them
// failed and one skipped, give 3, 1 and 1. Output on a passed case turns its self-closing element
// into one with a system-out child.
TEST(JUnitReport, SkippedCasesAndOutputAreWrittenAndCounted) {
  JUnitSuite suite;
  JUnitCase expected = passed("NEG", "sign", 0.5);
  expected.output = "expected failure";
  JUnitCase notRun = passed("LATER", "sign", 0);
  notRun.skipped = true;
  notRun.message = "not run: the run was interrupted";
  suite.cases = {expected, notRun, failed("BAD", "sign", 1, "why", "Failure", "")};
  const std::string xml = junitXml(suite);
  EXPECT_NE(xml.find("<testsuite name=\"testar\" tests=\"3\" failures=\"1\" errors=\"0\" skipped=\"1\""),
            std::string::npos)
      << xml;
  EXPECT_NE(xml.find("  <testcase name=\"NEG\" classname=\"sign\" time=\"0.500\">\n"
                     "    <system-out>expected failure</system-out>\n"
                     "  </testcase>\n"
                     "  <testcase name=\"LATER\" classname=\"sign\" time=\"0.000\">\n"
                     "    <skipped message=\"not run: the run was interrupted\"/>\n"
                     "  </testcase>\n"),
            std::string::npos)
      << xml;
  EXPECT_TRUE(validAgainstSchema(xml, testsupport::kJUnitSchema));
}

// The first use of an id keeps it, and a repeat takes the first free number from 2 up. Ids that
// come later count as taken: in A, A, A (2) the second A cannot become A (2), which the third case
// owns, so it becomes A (3). The names must therefore be chosen with the full list of ids known,
// not case by case. An id that already ends in a number is treated like any other, so a second A
// (2) becomes A (2) (2).
TEST(JUnitReport, NamesAreUniqueEvenWhenIdsRepeat) {
  struct Row {
    const char* name;
    std::vector<std::string> ids;
    std::vector<std::string> written;
  };
  const std::vector<Row> table = {
      {"distinct ids unchanged", {"A", "B"}, {"A", "B"}},
      {"a repeated id numbered from 2", {"A", "A", "B", "A"}, {"A", "A (2)", "B", "A (3)"}},
      {"a number already taken by another id", {"A", "A (2)", "A"}, {"A", "A (2)", "A (3)"}},
      {"a taken id that comes later", {"A", "A", "A (2)"}, {"A", "A (3)", "A (2)"}},
      {"a made name that repeats too", {"A (2)", "A (2)", "A", "A"}, {"A (2)", "A (2) (2)", "A", "A (3)"}},
      {"empty ids", {"", ""}, {"", " (2)"}},
  };
  for (const Row& row : table) {
    SCOPED_TRACE(row.name);
    JUnitSuite suite;
    for (const std::string& id : row.ids) suite.cases.push_back(passed(id, "sign", 0));
    Element root;
    ASSERT_TRUE(parseXml(junitXml(suite), root));
    std::vector<std::string> names;
    for (const Element& testCase : root.children) names.push_back(testCase.attributes.at("name"));
    EXPECT_EQ(names, row.written);
  }
}

// The attribute is left out altogether rather than written empty, and the schema accepts a suite
// without it.
TEST(JUnitReport, LeavesAnEmptyTimestampOut) {
  JUnitSuite suite = exampleSuite();
  suite.timestamp.clear();
  const std::string xml = junitXml(suite);
  Element root;
  ASSERT_TRUE(parseXml(xml, root));
  EXPECT_EQ(root.attributes.count("timestamp"), 0u);
  EXPECT_TRUE(validAgainstSchema(xml, testsupport::kJUnitSchema));
}

/// The places a text can stand in the report.
enum class Place { kSuiteName, kTimestamp, kName, kClassname, kMessage, kType, kBody };

struct PlaceInfo {
  Place place;
  const char* name;
  const char* attribute;  // null for the body
};

// The tests that loop over places go by this table, so a new value of Place needs a row here as
// well as a branch in suiteWith and readBack.
const std::vector<PlaceInfo> kPlaces = {
    {Place::kSuiteName, "suite name", "name"}, {Place::kTimestamp, "timestamp", "timestamp"},
    {Place::kName, "test name", "name"},       {Place::kClassname, "classname", "classname"},
    {Place::kMessage, "message", "message"},   {Place::kType, "type", "type"},
    {Place::kBody, "body", nullptr},
};

/// A run of one failed test with `text` in `place` and plain words elsewhere.
JUnitSuite suiteWith(Place place, const std::string& text) {
  JUnitSuite suite;
  // Outside its own test the timestamp stays well-formed, since the schema checks its form and
  // would otherwise reject documents for a reason unrelated to the text under test.
  suite.timestamp = place == Place::kTimestamp ? text : "2026-12-16T05:23:43";
  if (place == Place::kSuiteName) suite.name = text;
  // The case is a failed one because the message, the type and the body are written in its failure
  // element.
  suite.cases.push_back(failed(place == Place::kName ? text : "T1", place == Place::kClassname ? text : "sign", 1,
                               place == Place::kMessage ? text : "why", place == Place::kType ? text : "Failure",
                               place == Place::kBody ? text : "details"));
  return suite;
}

/// What a parser reads in `place` of the document rooted at `root`.
std::string readBack(const Element& root, Place place) {
  // Marker texts stand for a missing element or attribute, so a broken document fails the caller's
  // comparison with a readable value and nothing is read out of range.
  if (root.children.empty() || root.children[0].children.empty()) return "<missing element>";
  const Element& testCase = root.children[0];
  const Element& failure = testCase.children[0];
  auto attribute = [](const Element& e, const char* name) {
    const auto it = e.attributes.find(name);
    return it == e.attributes.end() ? "<missing attribute>"s : it->second;
  };
  // Without a default branch, a compiler that warns about unhandled enumerators can point out a
  // new Place missing here.
  switch (place) {
    case Place::kSuiteName: return attribute(root, "name");
    case Place::kTimestamp: return attribute(root, "timestamp");
    case Place::kName: return attribute(testCase, "name");
    case Place::kClassname: return attribute(testCase, "classname");
    case Place::kMessage: return attribute(failure, "message");
    case Place::kType: return attribute(failure, "type");
    case Place::kBody: return failure.text;
  }
  return "";
}

// Attributes and body need different escapes. A parser turns a raw tab or line break in an
// attribute value into a space, so these are written as character references there. In element
// text it keeps tabs and line feeds but turns a carriage return into a line feed, so only the
// carriage return needs a reference. Quotes end an attribute value but mean nothing in the body.
struct Special {
  const char* name;
  std::string text;
  std::string inAttribute;  // as written in an attribute value
  std::string inBody;       // as written in the body
};

TEST(JUnitReport, EscapesSpecialCharactersInEveryPlace) {
  const std::vector<Special> table = {
      {"ampersand", "a&b", "a&amp;b", "a&amp;b"},
      {"less-than", "a<b", "a&lt;b", "a&lt;b"},
      {"greater-than", "a>b", "a&gt;b", "a&gt;b"},
      {"double quote", "a\"b", "a&quot;b", "a\"b"},
      {"apostrophe", "a'b", "a&apos;b", "a'b"},
      {"tab", "a\tb", "a&#9;b", "a\tb"},
      {"line feed", "a\nb", "a&#10;b", "a\nb"},
      {"carriage return", "a\rb", "a&#13;b", "a&#13;b"},
      {"CRLF", "a\r\nb", "a&#13;&#10;b", "a&#13;\nb"},
      {"end of a CDATA section", "a]]>b", "a]]&gt;b", "a]]&gt;b"},
      {"a whole CDATA section", "<![CDATA[x]]>", "&lt;![CDATA[x]]&gt;", "&lt;![CDATA[x]]&gt;"},
      {"an entity reference", "&amp;", "&amp;amp;", "&amp;amp;"},
      {"a tag", "</failure></testcase>", "&lt;/failure&gt;&lt;/testcase&gt;", "&lt;/failure&gt;&lt;/testcase&gt;"},
      {"leading, trailing and double spaces", " a  b ", " a  b ", " a  b "},
  };
  for (const PlaceInfo& place : kPlaces) {
    for (const Special& special : table) {
      SCOPED_TRACE(std::string(place.name) + ", " + special.name);
      const std::string xml = junitXml(suiteWith(place.place, special.text));
      // The delimiters on both sides pin the whole value: an ampersand case in the body is
      // searched for from the end of the opening tag to the closing one. The search does not tell
      // which element matched, since both the suite and its case have a name; readBack below
      // settles that.
      const std::string written = place.attribute ? std::string(place.attribute) + "=\"" + special.inAttribute + "\""
                                                  : ">" + special.inBody + "</failure>";
      EXPECT_NE(xml.find(written), std::string::npos) << xml;
      Element root;
      ASSERT_TRUE(parseXml(xml, root)) << xml;
      EXPECT_EQ(readBack(root, place.place), special.text);
    }
  }
}

// What is expected here is the parsed value alone, so these rows do not fix how a kept character
// is written.
struct Replaced {
  const char* name;
  std::string text;
  std::string readBack;  // what a parser reads in its place
};

const std::string kFffd = "\xEF\xBF\xBD";

// A well-formed character that XML forbids becomes one U+FFFD, while malformed input gives one for
// each byte. U+FFFE, three valid bytes, therefore gives one, but an encoded surrogate, also three
// bytes, gives three. A sequence cut after two of its bytes gives two. Some literals are split, as
// in FF followed by b, because a hex escape would otherwise take the b as another digit.
TEST(JUnitReport, ReplacesWhatXmlCannotCarry) {
  const std::vector<Replaced> table = {
      {"NUL", "a\0b"s, "a" + kFffd + "b"},
      {"other control characters", "\x01\x08\x0B\x0C\x1B\x1F", kFffd + kFffd + kFffd + kFffd + kFffd + kFffd},
      {"U+FFFE", "a\xEF\xBF\xBE", "a" + kFffd},
      {"U+FFFF", "\xEF\xBF\xBFz", kFffd + "z"},
      {"a byte that starts nothing", "a\xFF" "b", "a" + kFffd + "b"},
      {"a stray continuation byte", "\x80", kFffd},
      {"a truncated sequence at the end", "a\xE2\x82", "a" + kFffd + kFffd},
      {"a truncated sequence before ASCII", "\xC3" "a", kFffd + "a"},
      {"an overlong form", "\xC0\xAF", kFffd + kFffd},
      {"an encoded surrogate", "\xED\xA0\x80", kFffd + kFffd + kFffd},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80", kFffd + kFffd + kFffd + kFffd},
      {"between characters it keeps", "\xC3\xA9\x01\xF0\x9F\x98\x80", "\xC3\xA9" + kFffd + "\xF0\x9F\x98\x80"},
      // Characters XML allows pass unchanged.
      {"DEL and C1 controls", "\x7F\xC2\x80\xC2\x9F", "\x7F\xC2\x80\xC2\x9F"},
      {"U+FFFD itself", kFffd, kFffd},
      {"other noncharacters", "\xEF\xB7\x90\xF4\x8F\xBF\xBF", "\xEF\xB7\x90\xF4\x8F\xBF\xBF"},
      {"letters beyond ASCII", "Configura\xC3\xA7\xC3\xA3o \xE2\x82\xAC \xF0\x9F\x98\x80",
       "Configura\xC3\xA7\xC3\xA3o \xE2\x82\xAC \xF0\x9F\x98\x80"},
  };
  for (const PlaceInfo& place : kPlaces) {
    for (const Replaced& row : table) {
      SCOPED_TRACE(std::string(place.name) + ", " + row.name);
      const std::string xml = junitXml(suiteWith(place.place, row.text));
      Element root;
      ASSERT_TRUE(parseXml(xml, root));
      EXPECT_EQ(readBack(root, place.place), row.readBack);
    }
  }
}

TEST(JUnitReport, CarriesALargeBodyWhole) {
  // About 5 MB of detail with every kind of character that needs care.
  const std::string piece = "  \"x\": \"]]> & <tag> \\\"q\\\" 'a' \xC3\xA9\"\r\n\x01\xFF";
  // The carriage return must come back as it was, and the last two bytes, a control character and
  // an invalid byte, become three bytes each, so a piece grows from 37 to 41 bytes.
  const std::string pieceReadBack = "  \"x\": \"]]> & <tag> \\\"q\\\" 'a' \xC3\xA9\"\r\n" + kFffd + kFffd;
  std::string body;
  std::string bodyReadBack;
  for (int i = 0; i < 125000; ++i) {
    body += piece;
    bodyReadBack += pieceReadBack;
  }
  const std::string xml = junitXml(suiteWith(Place::kBody, body));
  Element root;
  ASSERT_TRUE(parseXml(xml, root));
  // Compared inside EXPECT_TRUE so that a mismatch does not print megabytes of text.
  EXPECT_TRUE(readBack(root, Place::kBody) == bodyReadBack);
}

struct Time {
  const char* name;
  double seconds;
  std::string written;
};

// Rounding may carry into the whole seconds, as 59.9996 gives 60.000, and a large value such as
// 1e7 is written out in digits because the schema refuses an exponent. Negative, infinite and
// not-a-number values are written as zero, and negative zero loses its sign.
TEST(JUnitReport, WritesTimesInSecondsWithThreeDecimals) {
  const std::vector<Time> table = {
      {"zero", 0, "0.000"},
      {"milliseconds", 0.012, "0.012"},
      {"one decimal", 1.5, "1.500"},
      {"rounded down", 0.0004, "0.000"},
      {"rounded up", 0.0006, "0.001"},
      {"rounded up to the next second", 59.9996, "60.000"},
      {"large", 123456.789, "123456.789"},
      {"no exponent", 1e7, "10000000.000"},
      {"negative", -0.5, "0.000"},
      {"negative zero", -0.0, "0.000"},
      {"not a number", std::numeric_limits<double>::quiet_NaN(), "0.000"},
      {"infinite", std::numeric_limits<double>::infinity(), "0.000"},
  };
  for (const Time& row : table) {
    SCOPED_TRACE(row.name);
    JUnitSuite suite = exampleSuite();
    suite.seconds = row.seconds;
    // The suite and its first case get the same value, so both places that write a time are
    // checked.
    suite.cases[0].seconds = row.seconds;
    const std::string xml = junitXml(suite);
    Element root;
    ASSERT_TRUE(parseXml(xml, root));
    EXPECT_EQ(root.attributes["time"], row.written);
    EXPECT_EQ(root.children.at(0).attributes["time"], row.written);
    EXPECT_TRUE(validAgainstSchema(xml, testsupport::kJUnitSchema));
  }
}

TEST(JUnitReport, IsValidWhateverTheTextsHold) {
  // Joins quotes, markup characters, the end of a CDATA section, line breaks, a control character,
  // an invalid byte and U+FFFE, so that one document per place meets them together.
  const std::string hostile = "\"'<>&]]>\r\n\t\x01\xFF\xEF\xBF\xBE x";
  for (const PlaceInfo& place : kPlaces) {
    if (place.place == Place::kTimestamp) continue;  // a timestamp must read as one
    SCOPED_TRACE(place.name);
    EXPECT_TRUE(validAgainstSchema(junitXml(suiteWith(place.place, hostile)), testsupport::kJUnitSchema));
  }
}

TEST(JUnitReport, TheSchemaRejectsWhatCiServersWouldNotRead) {
  // The schema itself is checked, so that the tests above prove something.
  const std::string good = junitXml(exampleSuite());
  // With the unchanged document accepted, each rejection below can be put down to the one edit
  // made.
  ASSERT_TRUE(validAgainstSchema(good, testsupport::kJUnitSchema));
  // Changes the first occurrence in a copy. If the searched text is absent, find returns npos and
  // replace throws, so an edit that no longer matches the document fails the test instead of
  // checking it unchanged.
  auto replaced = [&](const std::string& from, const std::string& to) {
    std::string text = good;
    text.replace(text.find(from), from.size(), to);
    return text;
  };
  EXPECT_FALSE(validAgainstSchema(replaced("time=\"1.500\"", "time=\"1,500\""), testsupport::kJUnitSchema));
  EXPECT_FALSE(validAgainstSchema(replaced("time=\"1.500\"", "time=\"1.5e0\""), testsupport::kJUnitSchema));
  EXPECT_FALSE(validAgainstSchema(replaced(" type=\"Timeout\"", ""), testsupport::kJUnitSchema));
  EXPECT_FALSE(validAgainstSchema(replaced(" name=\"PDF-1\"", ""), testsupport::kJUnitSchema));
  EXPECT_FALSE(validAgainstSchema(replaced("2026-12-16T05:23:43", "16/12/2026 05:23"), testsupport::kJUnitSchema));
  EXPECT_FALSE(validAgainstSchema(replaced("failures=\"2\"", "failures=\"-1\""), testsupport::kJUnitSchema));
  // A case may not be both failed and skipped.
  EXPECT_FALSE(validAgainstSchema(
      replaced("<failure message=\"no response in 600 s\" type=\"Timeout\"/>",
               "<failure message=\"no response in 600 s\" type=\"Timeout\"/><skipped/>"),
      testsupport::kJUnitSchema));
  // The order of children matters too: output may not come before the failure.
  EXPECT_FALSE(validAgainstSchema(
      replaced("<failure message=\"no response in 600 s\" type=\"Timeout\"/>",
               "<system-out/><failure message=\"no response in 600 s\" type=\"Timeout\"/>"),
      testsupport::kJUnitSchema));
}

}  // namespace
}  // namespace report
