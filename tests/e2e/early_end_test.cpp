// Runs that end before their tests, and the files a run must never write
// over: a set-up failure replaces the reports with one that says so, and a
// report or catalogue named like another file of the run is refused before
// anything is written.
#include <filesystem>

#include "e2e/background_fixture.h"
#include "e2e/run_fixture.h"
#include "support/ports.h"
#include "support/xml_reading.h"

namespace {

namespace fs = std::filesystem;
using e2e::BackgroundModeTest;
using e2e::fatalLine;
using e2e::RunTest;
using e2e::scriptedEntry;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::StartsWith;

/// The only case of a JUnit report: checked to be a failed one of the suite itself.
testsupport::Element onlyCase(const std::string& xml) {
  testsupport::Element suite;
  // These are non-fatal checks: GoogleTest's ASSERT_ macros return without a value and cannot be
  // used in a function that returns one. The guard on the number of children below therefore
  // records its failure and returns by hand, before children[0] is touched.
  EXPECT_TRUE(testsupport::parseXml(xml, suite)) << xml;
  EXPECT_TRUE(testsupport::validAgainstSchema(xml, testsupport::kJUnitSchema));
  EXPECT_EQ(suite.attributes["tests"], "1");
  EXPECT_EQ(suite.attributes["failures"], "1");
  if (suite.children.size() != 1) {
    ADD_FAILURE() << xml;
    return {};
  }
  const testsupport::Element& test = suite.children[0];
  EXPECT_EQ(test.attributes.at("name"), "testar");
  // The case's first child should be its failure element. An empty Element stands for a case
  // without one, and the caller's check of the name then fails.
  return test.children.empty() ? testsupport::Element{} : test.children[0];
}

// Each case stops at a different point of the set-up: parsing the catalogue, selecting tests,
// reaching the signer. All must end alike, with status 1, a single error line, and that same line
// in both reports.
TEST_F(RunTest, ASetUpFailureReplacesBothReportsWithOneThatGivesItsMessage) {
  struct Case {
    const char* name;
    std::string catalogue;
    std::vector<std::string> args;
    // Just the beginning is compared; what follows can be the parser's or the system's own
    // wording.
    std::string fatalStart;
  };
  const std::string unused = std::to_string(testsupport::unusedLoopbackPort());
  const std::vector<Case> cases = {
      {"a catalogue that is not JSON", "[{\"id\": ", {}, "Error unmarshalling test messages: "},
      {"-run that selects nothing", "[" + scriptedEntry("A", "{}") + "]", {"-run", "NADA"},
       "No test in cat.json matches -run NADA"},
      {"no signer at the port", "[]", {"-ws", unused}, "dial wss://127.0.0.1:" + unused + "/signer/"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The previous run's reports, which must not survive as this run's.
    testsupport::writeTextFile(dir_.path() / "r.xml", "<testsuite tests=\"16\" failures=\"5\"/>");
    testsupport::writeTextFile(dir_.path() / "r.html", "<html>16 tests</html>");
    testsupport::writeTextFile(dir_.path() / "cat.json", c.catalogue);
    std::vector<std::string> args = {"-t", "cat.json", "-ws", portText(), "-junit", "r.xml", "-html", "r.html"};
    // The case's arguments come last, so the unused port overrides the -ws already in the list:
    // the expected message names the second port.
    args.insert(args.end(), c.args.begin(), c.args.end());
    auto outcome = runTestar(args);
    EXPECT_EQ(outcome.exitStatus, 1);
    const auto errors = testsupport::stripTimestamps(outcome.err);
    // Fatal, since errors[0] is read from here on.
    ASSERT_EQ(errors.size(), 1u) << outcome.err;
    EXPECT_THAT(errors[0], StartsWith(c.fatalStart));

    const testsupport::Element failure = onlyCase(file("r.xml"));
    EXPECT_EQ(failure.name, "failure");
    EXPECT_EQ(failure.attributes.at("type"), "Set-up failure");
    // These messages are short enough to stand in the attribute whole; a longer one is cut, as the
    // certificate test below shows.
    EXPECT_EQ(failure.attributes.at("message"), errors[0]);
    const std::string page = file("r.html");
    // The two reports count the same event differently: JUnit has one failed case named testar,
    // while the page has no failed tests and one run problem.
    EXPECT_THAT(page, HasSubstr("<title>testar: 0 failed, 0 passed, 1 run problem</title>"));
    EXPECT_THAT(page, HasSubstr("The run ended on an error before its tests started."));
    EXPECT_THAT(page, HasSubstr("<span class=\"verdict\">Set-up failure</span>"));
  }
}

// /dev/null as the certificate file leaves no authority to trust, so the signer starts and answers
// but its certificate cannot be verified. The environment has to be set before the run starts.
TEST_F(BackgroundModeTest, ASignerThatCannotBeTrustedLeavesReportsThatSaySoAndIsStopped) {
  setEnvironment("SSL_CERT_FILE=/dev/null");
  testsupport::writeTextFile(harness_ / "r.xml", "<testsuite tests=\"16\" failures=\"5\"/>");
  auto outcome = runBackground({"-junit", "r.xml", "-html", "r.html"});
  EXPECT_EQ(outcome.exitStatus, 1);
  const std::string fatal = fatalLine(outcome);
  EXPECT_THAT(fatal, StartsWith("Divoverod answered, but its certificate is not trusted: "));
  const testsupport::Element failure = onlyCase(harnessFile("r.xml"));
  EXPECT_EQ(failure.text, fatal) << "whole in the failure's text; its message is cut to one short line";
  // Comparing the first 150 characters proves that the attribute begins like the message and
  // leaves open how the cut ends. A shorter attribute would be compared whole.
  EXPECT_THAT(fatal, StartsWith(failure.attributes.at("message").substr(0, 150)));
  EXPECT_THAT(harnessFile("r.html"), HasSubstr("The run ended on an error before its tests started."));
  // Without a launch, the check that the signer has ended would pass and prove nothing.
  ASSERT_TRUE(javaLaunched());
  EXPECT_TRUE(signerEndsSoon()) << "the signer outlived the run";
}

// Each case names as a report something the run already uses, or a directory, and expects a
// refusal that repeats the path as the user spelled it. The files concerned must keep their
// content.
TEST_F(RunTest, AFileTheRunReadsOrWritesIsNeverAReport) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string fatal;
  };
  testsupport::writeTextFile(dir_.path() / "conf.json", "{}");
  // The link's target is relative to the link's own directory. It points to nothing until the loop
  // writes cat.json, so it has to be followed during the run for the catalogue to be recognised
  // behind it.
  fs::create_symlink("cat.json", dir_.path() / "link.json");
  const std::vector<Case> cases = {
      {"the catalogue", {"-junit", "cat.json"}, "Cannot write the report cat.json: it is the test catalogue"},
      {"the catalogue by another name", {"-html", "./sub/../link.json"},
       "Cannot write the report ./sub/../link.json: it is the test catalogue"},
      {"a log", {"-html", "detailed.log"}, "Cannot write the report detailed.log: it is the detailed log"},
      {"a log of the suffix", {"-suffix", "S", "-junit", "synthetic-S.log"},
       "Cannot write the report synthetic-S.log: it is the synthetic log"},
      {"the global configuration", {"-test-config", "conf.json", "-junit", "conf.json"},
       "Cannot write the report conf.json: it is the global test configuration"},
      {"the other report", {"-junit", "same.out", "-html", "same.out"},
       "Cannot write the report same.out: -junit and -html name the same file"},
      {"a directory", {"-junit", "."}, "Cannot write the report .: it is a directory"},
  };
  // The path ./sub/../link.json resolves only if sub exists, because the system looks up each
  // component in turn.
  fs::create_directory(dir_.path() / "sub");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string catalogue = "[" + scriptedEntry("A", "{}") + "]";
    // Written afresh for each case, so that damage done in one case cannot show up as a failure of
    // the next.
    testsupport::writeTextFile(dir_.path() / "cat.json", catalogue);
    std::vector<std::string> args = {"-t", "cat.json", "-ws", portText()};
    args.insert(args.end(), c.args.begin(), c.args.end());
    auto outcome = runTestar(args);
    EXPECT_EQ(outcome.exitStatus, 1);
    EXPECT_THAT(testsupport::stripTimestamps(outcome.err), ElementsAre(c.fatal));
    EXPECT_EQ(file("cat.json"), catalogue);
    EXPECT_EQ(file("conf.json"), "{}");
    EXPECT_FALSE(exists("synthetic.log")) << "refused before anything is written";
    EXPECT_FALSE(exists("same.out"));
  }
}

// A run empties its logs when it starts, so a catalogue with a log's name would be lost before its
// tests ran. There is no -suffix here, hence the two default names are the ones that collide.
TEST_F(RunTest, ACatalogueThatIsALogOfTheRunIsRefusedUnread) {
  for (const char* log : {"detailed.log", "synthetic.log"}) {
    SCOPED_TRACE(log);
    const std::string catalogue = "[" + scriptedEntry("A", "{}") + "]";
    testsupport::writeTextFile(dir_.path() / log, catalogue);
    auto outcome = runTestar({"-t", log, "-ws", portText()});
    EXPECT_EQ(outcome.exitStatus, 1);
    const std::string what = std::string(log) == "detailed.log" ? "detailed log" : "synthetic log";
    EXPECT_THAT(testsupport::stripTimestamps(outcome.err),
                ElementsAre("Error reading test messages file: " + std::string(log) + " is the " + what +
                            ", which this run empties"));
    EXPECT_EQ(file(log), catalogue) << "left as it was";
    // Both rounds share one signer, so its empty log covers the earlier round as well.
    EXPECT_THAT(signer_->logLines(), IsEmpty()) << "nothing was sent";
  }
}

}  // namespace
