// The JUnit XML report (-junit) of a real run, read back with an XML parser
// and checked against the common JUnit schema.
#include <sys/stat.h>

#include <filesystem>
#include <map>

#include "e2e/run_fixture.h"
#include "support/testar_command.h"
#include "support/xml_reading.h"

namespace {

namespace fs = std::filesystem;
using e2e::RunTest;
using e2e::scriptedEntry;
using testing::Contains;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::StartsWith;
using testsupport::Element;


// The same catalogue runs twice. The first run has nowhere to put its report, as `reports` does
// not exist and is not made for it; the second, after the directory is created, writes the report
// that the rest of the test reads.
TEST_F(RunTest, JUnitReportHasOneCasePerTestRunAndEachFailureWithItsReason) {
  // Each part of the id is a separate trap: `&`, `<` and both kinds of quote need escaping, `]]>`
  // may not stand raw in XML text, U+0001 has no XML form at all, and é is two bytes of UTF-8. The
  // space after `\x01` also ends the hex escape.
  const std::string hostileId = "A&B <\"quoted\"> 'x' \x01 ]]> é";
  auto outcome = runCatalogue("[" + scriptedEntry("OK", "{}") + "," +
                                  e2e::scriptEntry(hostileId, R"("reply":"{\"error\":\"bad <pin> & \\u0002\"}")", "sign<&>") +
                                  "," + e2e::scriptEntry("SLOW", R"("noReply":true)") + "," +
                                  scriptedEntry("SKIPPED", "{}") + "]",
                              {"-timeout", "1", "-run", "^(OK|A&B|SLOW)", "-junit", "reports/run.xml"});
  // Two of the three selected tests fail, so status 1 is due with or without a report; the missing
  // file is what tells the two runs apart.
  EXPECT_EQ(outcome.exitStatus, 1) << outcome.err;
  EXPECT_FALSE(exists("reports/run.xml")) << "a report in a directory that does not exist";
  fs::create_directory(dir_.path() / "reports");
  outcome = runCatalogue("[" + scriptedEntry("OK", "{}") + "," +
                             e2e::scriptEntry(hostileId, R"("reply":"{\"error\":\"bad <pin> & \\u0002\"}")", "sign<&>") +
                             "," + e2e::scriptEntry("SLOW", R"("noReply":true)") + "," + scriptedEntry("SKIPPED", "{}") + "]",
                         {"-timeout", "1", "-run", "^(OK|A&B|SLOW)", "-junit", "reports/run.xml"});
  EXPECT_EQ(outcome.exitStatus, 1);
  // Failed tests alone put nothing on the error output, so any text here would mean trouble with
  // the run or its report.
  EXPECT_EQ(outcome.err, "");

  const std::string xml = file("reports/run.xml");
  Element suite;
  ASSERT_TRUE(testsupport::parseXml(xml, suite)) << xml;
  EXPECT_TRUE(testsupport::validAgainstSchema(xml, testsupport::kJUnitSchema));
  EXPECT_EQ(suite.name, "testsuite");
  EXPECT_EQ(suite.attributes["name"], "testar");
  // Only selected tests count: OK, the hostile id and SLOW make 3, and SKIPPED leaves no trace. A
  // timeout counts under `failures`, so `errors` stays at 0.
  EXPECT_EQ(suite.attributes["tests"], "3");
  EXPECT_EQ(suite.attributes["failures"], "2");
  EXPECT_EQ(suite.attributes["errors"], "0");
  EXPECT_FALSE(suite.attributes["timestamp"].empty());
  EXPECT_FALSE(suite.attributes["time"].empty());

  // Children of other kinds are passed over, so the indices below follow the catalogue's order of
  // test cases.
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
  // The class name is the request's command, here one that needs escaping itself.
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
  // The time is in seconds, and a test that ran into the one-second limit cannot have taken less.
  EXPECT_GE(std::stod(cases[2].attributes["time"]), 1.0);
}

/// One test of the table below: its catalogue entry, the run it is in, and
/// what the console shows of it.
struct KindRow {
  // Labels the row in the trace of a failed check; nothing is compared with it.
  const char* kind;
  const char* mode;  // "" (the default verdict), "-update" or "-test-golden"
  // Has to be unique within its mode, because the test cases and the console's reasons are both
  // looked up by it.
  std::string id;
  std::string entry;
  std::string line;  // the console's verdict line
  const char* type;  // the JUnit failure's type; "" for a test that passed
};

/// "  ID: reason" lines after "Falhas:", by id.
std::map<std::string, std::string> listedReasons(const std::vector<std::string>& console) {
  // Works as a small state machine: the heading switches listing on, indented lines are entries
  // while it is on, and the first line that is neither switches it off. Indented lines elsewhere
  // on the console are therefore not taken for reasons.
  std::map<std::string, std::string> reasons;
  bool listing = false;
  for (const std::string& line : console) {
    if (line == "Falhas:") {
      listing = true;
    } else if (listing && line.rfind("  ", 0) == 0) {
      // The first ": " divides id from reason, so an id must not contain one, though a reason may.
      // In "  PIN: Failure: error" the colon is at 5, which gives the id "PIN" and the reason
      // "Failure: error".
      const std::size_t colon = line.find(": ");
      reasons[line.substr(2, colon - 2)] = line.substr(colon + 2);
    } else {
      listing = false;
    }
  }
  return reasons;
}

TEST_F(RunTest, JUnitReportTellsWhatTheConsoleTellsForEveryKindOfVerdict) {
  // Written out by hand for its `extra` member, which gives the request a second answer; the
  // verdict expected for TWICE counts 2 messages.
  const std::string twice = R"({"id":"TWICE","messageContent":{"command":"sign","type":"text","standin":{"extra":"{}"}}})";
  // Every mode needs at least one failing row, since the loop expects exit status 1 from each run.
  // The default mode has 9 rows with 7 failures, `-update` 2 with 1, and `-test-golden` 3 with 2.
  const std::vector<KindRow> rows = {
      {"success", "", "OK", scriptedEntry("OK", "{}"), "ID: OK, Status: Success, Command: sign", ""},
      {"expected failure", "", "EXPECTED",
       scriptedEntry("EXPECTED", R"({"error":"x"})", R"(,"expectedToFail":true,"description":"refused")"),
       "ID: EXPECTED, Status: Success (Expected Failure: refused), Command: sign", ""},
      {"failure on an error", "", "PIN", scriptedEntry("PIN", R"({"error":"PIN\nincorreto"})"),
       "ID: PIN, Status: Failure, Command: sign, Error: PIN\\nincorreto", "Failure"},
      {"failure of the exchange", "", "DROP", e2e::scriptEntry("DROP", R"("drop":true)"),
       "ID: DROP, Status: Failure, Command: sign", "Failure"},
      {"request unreadable", "", "BAD", R"({"id":"BAD","messageContent":[1]})", "ID: BAD, Status: Failure, Command: ",
       "Failure"},
      {"should have failed", "", "SHOULD", scriptedEntry("SHOULD", "{}", R"(,"expectedToFail":true)"),
       "ID: SHOULD, Status: Failure (Should have failed), Command: sign", "Should have failed"},
      {"timeout", "", "SLOW", e2e::scriptEntry("SLOW", R"("noReply":true)"), "ID: SLOW, Status: Timeout, Command: sign",
       "Timeout"},
      {"cancelled", "", "CANCEL", scriptedEntry("CANCEL", R"({"actionCanceled":true})"),
       "ID: CANCEL, Status: Cancelled, Command: sign", "Cancelled"},
      {"more than one answer", "", "TWICE", twice,
       "ID: TWICE, Status: Failure, Command: sign, Error: the signer answered with 2 messages, not one",
       "More than one answer"},
      {"golden file updated", "-update", "UP", scriptedEntry("UP", "{}"), "ID: UP, Golden file updated: UP.golden", ""},
      {"golden file not written", "-update", "LOCKED", scriptedEntry("LOCKED", "{}"),
       "ID: LOCKED, Status: Failure, Command: sign", "Failure"},
      {"golden file matches", "-test-golden", "SAME", scriptedEntry("SAME", "{}"),
       "ID: SAME, Status: Success, Command: sign", ""},
      {"golden file differs", "-test-golden", "DIFF", scriptedEntry("DIFF", "{}"),
       "ID: DIFF, Status: Failure, Command: sign", "Golden file differs"},
      {"golden file not found", "-test-golden", "MISSING", scriptedEntry("MISSING", "{}"),
       "ID: MISSING, Golden file not found: MISSING.golden", "Golden file not found"},
  };
  fs::create_directories(dir_.path() / "golden_files" / "LOCKED.golden");  // a directory where the file should go
  // SAME holds the golden form of the reply `{}`, DIFF a member the reply lacks, and MISSING gets
  // no file. The earlier `-update` run leaves them alone because its catalogue has only UP and
  // LOCKED.
  testsupport::writeTextFile(dir_.path() / "golden_files" / "SAME.golden", "{}\n");
  testsupport::writeTextFile(dir_.path() / "golden_files" / "DIFF.golden", "{\n  \"x\": 1\n}\n");

  for (const char* mode : {"", "-update", "-test-golden"}) {
    SCOPED_TRACE(std::string("run ") + (*mode ? mode : "without a golden mode"));
    std::string catalogue;
    for (const KindRow& row : rows) {
      // Turning one side into a std::string compares the text; two `const char*` would be compared
      // by address.
      if (std::string(row.mode) != mode) continue;
      catalogue += (catalogue.empty() ? "[" : ",") + row.entry;
    }
    std::vector<std::string> args = {"-timeout", "1", "-junit", "run.xml"};
    if (*mode) args.push_back(mode);
    const auto outcome = runCatalogue(catalogue + "]", args);
    const auto console = consoleLines(outcome);
    const auto reasons = listedReasons(console);
    Element suite;
    ASSERT_TRUE(testsupport::parseXml(file("run.xml"), suite));
    std::map<std::string, Element> cases;
    for (const Element& child : suite.children) {
      if (child.name == "testcase") cases[child.attributes.at("name")] = child;
    }

    int tests = 0, failures = 0;
    for (const KindRow& row : rows) {
      if (std::string(row.mode) != mode) continue;
      SCOPED_TRACE(row.kind);
      ++tests;
      EXPECT_THAT(console, Contains(row.line));
      // Has to stop the test here, because the lookup on the next line would insert an empty
      // element for an id that is absent.
      ASSERT_EQ(cases.count(row.id), 1u);
      const Element& testCase = cases[row.id];
      const bool failed = *row.type != '\0';
      failures += failed ? 1 : 0;
      std::vector<const Element*> failureElements;
      for (const Element& child : testCase.children) {
        if (child.name == "failure") failureElements.push_back(&child);
      }
      EXPECT_EQ(failureElements.size(), failed ? 1u : 0u) << "a failure in JUnit exactly when the console lists one";
      EXPECT_EQ(reasons.count(row.id), failed ? 1u : 0u);
      // A passed test has nothing more to compare. A failed one that lacks its element or its
      // reason has been reported just above, and going on would index an empty vector or make `at`
      // throw.
      if (!failed || failureElements.empty() || reasons.count(row.id) == 0) continue;
      const Element& failure = *failureElements[0];
      EXPECT_EQ(failure.attributes.at("type"), row.type);
      // The heart of the test: both outputs must give the same reason, without the test spelling
      // that reason out.
      EXPECT_EQ(failure.attributes.at("message"), reasons.at(row.id)) << "the reason the console lists";
      EXPECT_FALSE(failure.text.empty());
    }
    EXPECT_EQ(suite.attributes["tests"], std::to_string(tests));
    EXPECT_EQ(suite.attributes["failures"], std::to_string(failures));
    EXPECT_THAT(console, Contains("Testes com falha: " + std::to_string(failures)));
    EXPECT_EQ(outcome.exitStatus, 1);
  }
}

TEST_F(RunTest, JUnitReportThatCannotBeWrittenFailsTheRunWithALine) {
  struct Case {
    const char* option;
    const char* path;
    const char* line;
    const char* delay;  // each run's request its own
  };
  // Both passes use the same signer and its log. The different delays make the two requests
  // differ, so the wait in the second pass cannot be satisfied by the line the first one left.
  for (const Case& c : {Case{"-junit", "taken.xml", "Error writing JUnit report taken.xml: ", "2000"},
                        Case{"-html", "taken.html", "Error writing HTML report taken.html: ", "2001"}}) {
    SCOPED_TRACE(c.option);
    const std::string script = std::string("\"delayMs\":") + c.delay + ",\"reply\":\"{}\"";
    testsupport::writeTextFile(dir_.path() / "cat.json", "[" + e2e::scriptEntry("OK", script) + "]");
    testsupport::RunOptions options;
    options.workingDirectory = dir_.path().string();
    options.extraEnvironment = environment_;
    // Once the request is in, a directory takes the report's place.
    options.onStarted = [&](long) {
      // The reply is held back for about two seconds after this line is logged, which leaves time
      // to create the directory before the run gets to its report.
      EXPECT_TRUE(signer_->waitForLogLine(R"(request: {"command":"sign","standin":{)" + script + R"(},"type":"text"})"));
      fs::create_directory(dir_.path() / c.path);
    };
    // The callback refers to `c` and `script` by reference; both outlive it, as the process runs
    // to its end within this pass of the loop.
    auto outcome = testsupport::runTestar({"-t", "cat.json", "-ws", portText(), c.option, c.path}, options);
    EXPECT_EQ(outcome.exitStatus, 1);
    const auto errors = testsupport::stripTimestamps(outcome.err);
    ASSERT_EQ(errors.size(), 1u) << outcome.err;
    EXPECT_THAT(errors[0], StartsWith(c.line));
    // The run itself completed.
    EXPECT_THAT(synthetic(), ElementsAre("ID: OK, Status: Success, Command: sign"));
    fs::remove(dir_.path() / c.path);
  }
}

TEST_F(RunTest, JUnitReportReplacesAnEarlierOneWhole) {
  // Far longer than a report on one test, so if the old content were overwritten without being cut
  // off, the x's left at the end would make the XML unparsable.
  testsupport::writeTextFile(dir_.path() / "run.xml", std::string(100000, 'x'));
  auto outcome = runCatalogue("[" + scriptedEntry("OK", "{}") + "]", {"-junit", "run.xml"});
  EXPECT_EQ(outcome.exitStatus, 0) << outcome.err;
  Element suite;
  ASSERT_TRUE(testsupport::parseXml(file("run.xml"), suite));
  EXPECT_EQ(suite.attributes["tests"], "1");
  EXPECT_EQ(suite.attributes["failures"], "0");
}

}  // namespace
