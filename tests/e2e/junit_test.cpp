// The JUnit XML report (-junit) of a real run, read back with an XML parser
// and checked against the common JUnit schema.
#include <sys/stat.h>

#include <filesystem>

#include "e2e/run_fixture.h"
#include "support/xml_reading.h"

namespace {

namespace fs = std::filesystem;
using e2e::RunTest;
using e2e::scriptedEntry;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::StartsWith;
using testsupport::Element;


TEST_F(RunTest, JUnitReportHasOneCasePerTestRunAndEachFailureWithItsReason) {
  const std::string hostileId = "A&B <\"quoted\"> 'x' \x01 ]]> é";
  auto outcome = runCatalogue("[" + scriptedEntry("OK", "{}") + "," +
                                  e2e::scriptEntry(hostileId, R"("reply":"{\"error\":\"bad <pin> & \\u0002\"}")", "sign<&>") +
                                  "," + e2e::scriptEntry("SLOW", R"("noReply":true)") + "," +
                                  scriptedEntry("SKIPPED", "{}") + "]",
                              {"-timeout", "1", "-run", "^(OK|A&B|SLOW)", "-junit", "reports/run.xml"});
  EXPECT_EQ(outcome.exitStatus, 1) << outcome.err;
  EXPECT_FALSE(exists("reports/run.xml")) << "a report in a directory that does not exist";
  fs::create_directory(dir_.path() / "reports");
  outcome = runCatalogue("[" + scriptedEntry("OK", "{}") + "," +
                             e2e::scriptEntry(hostileId, R"("reply":"{\"error\":\"bad <pin> & \\u0002\"}")", "sign<&>") +
                             "," + e2e::scriptEntry("SLOW", R"("noReply":true)") + "," + scriptedEntry("SKIPPED", "{}") + "]",
                         {"-timeout", "1", "-run", "^(OK|A&B|SLOW)", "-junit", "reports/run.xml"});
  EXPECT_EQ(outcome.exitStatus, 1);
  EXPECT_EQ(outcome.err, "");

  const std::string xml = file("reports/run.xml");
  Element suite;
  ASSERT_TRUE(testsupport::parseXml(xml, suite)) << xml;
  EXPECT_TRUE(testsupport::validAgainstSchema(xml, testsupport::kJUnitSchema));
  EXPECT_EQ(suite.name, "testsuite");
  EXPECT_EQ(suite.attributes["name"], "testar");
  EXPECT_EQ(suite.attributes["tests"], "3");
  EXPECT_EQ(suite.attributes["failures"], "2");
  EXPECT_EQ(suite.attributes["errors"], "0");
  EXPECT_FALSE(suite.attributes["timestamp"].empty());
  EXPECT_FALSE(suite.attributes["time"].empty());

  std::vector<Element> cases;
  for (const Element& child : suite.children) {
    if (child.name == "testcase") cases.push_back(child);
  }
  ASSERT_EQ(cases.size(), 3u);
  EXPECT_EQ(cases[0].attributes["name"], "OK");
  EXPECT_EQ(cases[0].attributes["classname"], "sign");
  EXPECT_TRUE(cases[0].children.empty());

  // XML cannot carry U+0001: it is replaced; everything else comes back as it was.
  EXPECT_EQ(cases[1].attributes["name"], "A&B <\"quoted\"> 'x' \xEF\xBF\xBD ]]> é");
  EXPECT_EQ(cases[1].attributes["classname"], "sign<&>");
  ASSERT_EQ(cases[1].children.size(), 1u);
  const Element& failure = cases[1].children[0];
  EXPECT_EQ(failure.name, "failure");
  EXPECT_EQ(failure.attributes.at("type"), "Failure");
  EXPECT_EQ(failure.attributes.at("message"), "Failure: error: bad <pin> & \\u0002");
  EXPECT_THAT(failure.text, HasSubstr("bad <pin> & \xEF\xBF\xBD"));

  EXPECT_EQ(cases[2].attributes["name"], "SLOW");
  ASSERT_EQ(cases[2].children.size(), 1u);
  EXPECT_EQ(cases[2].children[0].attributes.at("type"), "Timeout");
  EXPECT_EQ(cases[2].children[0].attributes.at("message"), "Timeout after 1 s");
  EXPECT_THAT(cases[2].children[0].text, StartsWith("Error receiving response for message ID SLOW: "));
  EXPECT_GE(std::stod(cases[2].attributes["time"]), 1.0);
}

TEST_F(RunTest, JUnitReportThatCannotBeWrittenFailsTheRunWithALine) {
  struct Case {
    const char* option;
    const char* path;
    const char* line;
  };
  for (const Case& c : {Case{"-junit", "taken.xml", "Error writing JUnit report taken.xml: "},
                        Case{"-html", "taken.html", "Error writing HTML report taken.html: "}}) {
    SCOPED_TRACE(c.option);
    fs::create_directory(dir_.path() / c.path);  // a directory where the file should go
    auto outcome = runCatalogue("[" + scriptedEntry("OK", "{}") + "]", {c.option, c.path});
    EXPECT_EQ(outcome.exitStatus, 1);
    const auto errors = testsupport::stripTimestamps(outcome.err);
    ASSERT_EQ(errors.size(), 1u) << outcome.err;
    EXPECT_THAT(errors[0], StartsWith(c.line));
    // The run itself completed.
    EXPECT_THAT(synthetic(), ElementsAre("ID: OK, Status: Success, Command: sign"));
  }
}

TEST_F(RunTest, JUnitReportReplacesAnEarlierOneWhole) {
  testsupport::writeTextFile(dir_.path() / "run.xml", std::string(100000, 'x'));
  auto outcome = runCatalogue("[" + scriptedEntry("OK", "{}") + "]", {"-junit", "run.xml"});
  EXPECT_EQ(outcome.exitStatus, 0) << outcome.err;
  Element suite;
  ASSERT_TRUE(testsupport::parseXml(file("run.xml"), suite));
  EXPECT_EQ(suite.attributes["tests"], "1");
  EXPECT_EQ(suite.attributes["failures"], "0");
}

}  // namespace
