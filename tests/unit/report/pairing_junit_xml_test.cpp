// The JUnit report of a run whose answers' pairing was not all proven, and
// whose problems fail it, read back with a real XML parser and validated
// against the schema CI servers read.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "report/junit_report.h"
#include "report/run_problem.h"
#include "report/verdict_tally.h"
#include "support/memory_sink.h"
#include "support/xml_reading.h"
#include "verdicts.h"

namespace report {
namespace {

using requests::Pairing;
using Kind = requests::Verdict::Kind;

TEST(PairingJUnitXml, PropertiesComeFirstTheRunsProblemsAfterTheTestsAndSystemErrLast) {
  testsupport::MemorySink syntheticSink, errorSink;
  logging::LineLogger synthetic(syntheticSink), errors(errorSink);
  VerdictTally results(synthetic, errors, "detailed.log", true);
  for (const char* id : {"T1", "T2"}) {
    requests::Verdict v = report_test::verdict(Kind::kSuccess, id);
    v.pairing = Pairing::kUnprovenNoPings;
    results.add(v);
  }
  RunProblem more;
  more.kind = RunProblem::Kind::kMoreAnswersThanRequests;
  // Asked after both verdicts are in. T1 and T2 are unproven alike, and the earlier one, T1, is
  // the test that the message expected below names as the start.
  more.testId = results.firstUnproven();
  results.addProblem(more);
  RunProblem again;
  // With duringId left unset the text ends in "the last after the run's last answer"; with an id
  // it would say "the last while" that test ran.
  again.kind = RunProblem::Kind::kAnsweredAgain;
  again.testId = "T2";
  again.answers = 2;
  results.addProblem(again);
  JUnitSuite suite = results.junitSuite("2026-12-16T05:23:43", 1);
  // The tally's suite holds the two verdicts alone, so the problems are appended before the XML is
  // written. Both tests passed, which gives 2 + 2 = 4 tests and 0 + 2 = 2 failures.
  for (const RunProblem& problem : results.problems()) suite.cases.push_back(problemCase(suite.name, problem));
  const std::string xml = junitXml(suite);
  ASSERT_TRUE(testsupport::validAgainstSchema(xml, testsupport::kJUnitSchema)) << xml;

  testsupport::Element root;
  ASSERT_TRUE(testsupport::parseXml(xml, root));
  EXPECT_EQ(root.attributes.at("tests"), "4");
  EXPECT_EQ(root.attributes.at("failures"), "2");
  // An ASSERT, because the indexes below run up to 5 and would reach past the end of a shorter
  // list.
  ASSERT_EQ(root.children.size(), 6u);  // properties, T1, T2, two problems, system-err
  EXPECT_EQ(root.children[0].name, "properties");
  EXPECT_EQ(root.children[0].children.at(0).attributes,
            (std::map<std::string, std::string>{{"name", "testar.pairing.unproven"}, {"value", "2"}}));
  EXPECT_EQ(root.children[3].children.at(0).attributes.at("message"),
            "the signer sent more answers than it was asked for; pairing was not proven from test T1 on; see "
            "detailed.log");
  EXPECT_EQ(root.children[4].children.at(0).attributes.at("message"),
            "T2: the signer answered with 2 messages, not one (the last after the run's last answer)");
  EXPECT_EQ(root.children[5].name, "system-err");
  EXPECT_EQ(root.children[5].text,
            "Pairing not proven for 2 of 2 answered tests: no pong of the signer marked the end of their answers "
            "(-correlate or -settle make it provable)");
}

TEST(PairingJUnitXml, TheSchemaHoldsPropertiesFirstAndSystemErrLast) {
  JUnitSuite suite;
  // The markup characters in this value and in the error text must survive writing and parsing:
  // the parser has to give back the very strings set here.
  suite.properties = {{"a", "1"}, {"b", "x<y&\"z\""}};
  JUnitCase only;
  only.name = "T1";
  suite.cases = {only};
  suite.errorOutput = "Pairing <not> proven & more";
  const std::string xml = junitXml(suite);
  ASSERT_TRUE(testsupport::validAgainstSchema(xml, testsupport::kJUnitSchema));
  testsupport::Element root;
  ASSERT_TRUE(testsupport::parseXml(xml, root));
  ASSERT_EQ(root.children.size(), 3u);
  EXPECT_EQ(root.children[0].children.at(1).attributes.at("value"), "x<y&\"z\"");
  EXPECT_EQ(root.children[2].text, "Pairing <not> proven & more");
  // Out of their places, CI servers would not read them: the schema says so.
  std::string moved = xml;
  // Takes the whole system-err line with its indentation and newline, so that moving it leaves the
  // XML well formed and changes nothing but the order. This relies on the error text holding no
  // line break.
  const std::size_t errAt = moved.find("  <system-err>");
  const std::string err = moved.substr(errAt, moved.find('\n', errAt) + 1 - errAt);
  moved.erase(errAt, err.size());
  // The line lands after the properties and before the test case.
  moved.insert(moved.find("  <testcase"), err);
  // A rejection here shows that the schema check is able to fail, which gives the passing checks
  // their worth.
  EXPECT_FALSE(testsupport::validAgainstSchema(moved, testsupport::kJUnitSchema));
}

}  // namespace
}  // namespace report
