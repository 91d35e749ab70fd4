// A signer whose WebSocket layer answers pings at once while its signing runs
// elsewhere (the stand-in with --workers): no pong marks the end of an
// answer, so an answer sent twice shifts every later one onto the next test.
// The run never ends green on such a shift: it says that the signer sent
// more answers than requests, and from which test pairing was not proven;
// -correlate on a value the signer echoes judges every test on its own
// answer, and -settle gives a late answer time to be found.
#include <string>
#include <vector>

#include "e2e/run_fixture.h"
#include "support/xml_reading.h"

namespace {

using e2e::RunTest;
using testing::Contains;
using testing::ElementsAre;
using testing::ElementsAreArray;
using testing::HasSubstr;
using testing::Not;
using testing::StartsWith;
using testsupport::Element;

const std::string kPingsAhead =
    "Warning: the signer answers pings before it answers requests; no ping can prove which request an answer "
    "belongs to: name a value the signer echoes in its answers with -correlate REQUEST_PATH=RESPONSE_PATH, or "
    "give late answers time with -settle MS";
const std::string kNoPings =
    "Warning: the signer does not answer WebSocket pings; a second answer to a request is found only when it "
    "arrives before the next request";
const std::string kUnasked = "Warning: the signer sent messages that no request asked for; see detailed.log";
const std::string kMoreAnswers =
    "the signer sent more answers than it was asked for; pairing was not proven from test T1 on; see detailed.log";
const std::string kT1Twice = "the signer answered with 2 messages, not one (the last while T2 ran)";
const std::string kDescription = "an unknown command";

/// A sign request of type text whose "n" is its id (the value the stand-in
/// echoes), signed in 500 ms, with `script` besides.
std::string entry(const std::string& id, const std::string& script = "", const std::string& command = "sign",
                  const std::string& fields = "") {
  return R"({"id":")" + id + "\"," + fields + R"("messageContent":{"command":")" + command +
         R"(","type":"text","n":")" + id + R"(","standin":{"delayMs":500)" + (script.empty() ? "" : ",") + script +
         "}}}";
}

/// T1 answered twice, the second answer 250 ms after the first, every
/// signature taking 500 ms, and T4-MUST-FAIL an unknown command, expected to
/// fail unless `flagged` is false.
std::string scenario(bool flagged = true) {
  const std::string expected = flagged ? R"("expectedToFail":true,"description":")" + kDescription + "\"," : "";
  return "[" + entry("T1", R"("twice":true,"extraDelayMs":250)") + "," + entry("T2") + "," + entry("T3") + "," +
         entry("T4-MUST-FAIL", "", "no-such-command", expected) + "]";
}

/// The lines of the run's console after the totals.
std::vector<std::string> afterTotals(const std::vector<std::string>& console) {
  for (std::size_t i = 0; i < console.size(); ++i) {
    if (console[i].rfind("Testes com falha: ", 0) == 0) return {console.begin() + i + 1, console.end()};
  }
  return {};
}

/// The testcase elements of a JUnit report.
std::vector<Element> testCases(const std::string& xml) {
  Element suite;
  EXPECT_TRUE(testsupport::parseXml(xml, suite)) << xml;
  EXPECT_TRUE(testsupport::validAgainstSchema(xml, testsupport::kJUnitSchema));
  std::vector<Element> cases;
  for (const Element& child : suite.children) {
    if (child.name == "testcase") cases.push_back(child);
  }
  return cases;
}

/// The failure of a JUnit test case as "type: message" ("" when it passed).
std::string failureOf(const Element& testCase) {
  for (const Element& child : testCase.children) {
    if (child.name == "failure") return child.attributes.at("type") + ": " + child.attributes.at("message");
  }
  return "";
}

/// Every test case's name and failure.
std::vector<std::string> caseLines(const std::string& xml) {
  std::vector<std::string> lines;
  for (const Element& testCase : testCases(xml)) lines.push_back(testCase.attributes.at("name") + " " + failureOf(testCase));
  return lines;
}

/// The run-problem entry of the HTML report, as its summary line shows it.
std::string htmlProblem(const std::string& id, const std::string& verdict, const std::string& reason) {
  return "<summary><span class=\"id\">" + id + "</span> <span class=\"verdict\">" + verdict +
         "</span> <span class=\"reason\">" + reason + "</span></summary>";
}

class EarlyPingsTest : public RunTest {
 protected:
  void SetUp() override {
    RunTest::SetUp();
    restartSigner({"--workers", "--echo", "n"});
  }

  testsupport::ProcessOutcome runScenario(std::vector<std::string> args, bool flagged = true) {
    args.insert(args.end(), {"-junit", "run.xml", "-html", "run.html"});
    return runCatalogue(scenario(flagged), args);
  }
};

TEST_F(EarlyPingsTest, WithoutProofTheRunFailsOnTheAnswersBeyondTheRequestsAndNamesWherePairingWasLost) {
  auto outcome = runScenario({});
  EXPECT_EQ(outcome.exitStatus, 1);
  const std::string notice =
      "Pairing not proven for 4 of 4 answered tests: the signer answers pings before it answers requests "
      "(-correlate or -settle make it provable)";
  const std::vector<std::string> tail = afterTotals(consoleLines(outcome));
  EXPECT_THAT(tail, Contains("Run failed: " + kMoreAnswers));
  EXPECT_THAT(tail, Contains(notice));
  EXPECT_THAT(testsupport::stripTimestamps(outcome.err), ElementsAre(kPingsAhead));
  EXPECT_THAT(detailed(), Contains(StartsWith("Discarded unexpected message from the signer after the last answer: ")));

  const std::string xml = file("run.xml");
  EXPECT_THAT(caseLines(xml), Contains("testar More answers than requests: " + kMoreAnswers));
  EXPECT_THAT(xml, HasSubstr(R"(<property name="testar.pairing.unproven" value="4"/>)"));
  EXPECT_THAT(xml, HasSubstr("<system-err>" + notice + "</system-err>"));
  const std::string page = file("run.html");
  EXPECT_THAT(page, HasSubstr(htmlProblem("testar", "More answers than requests", kMoreAnswers)));
  EXPECT_THAT(page, HasSubstr(notice));
}

TEST_F(EarlyPingsTest, ARunOfPassesOnShiftedAnswersStillFailsAndItsReportsSayWhy) {
  // Without the wait after the last answer, every test passed on the answer
  // of the test before it, and the run ended with exit status 0.
  auto outcome = runScenario({}, /*flagged=*/false);
  EXPECT_EQ(outcome.exitStatus, 1);
  EXPECT_THAT(afterTotals(consoleLines(outcome)), Contains("Run failed: " + kMoreAnswers));
  const std::vector<std::string> cases = caseLines(file("run.xml"));
  EXPECT_THAT(cases, Contains("testar More answers than requests: " + kMoreAnswers));
  EXPECT_THAT(file("run.html"), HasSubstr(htmlProblem("testar", "More answers than requests", kMoreAnswers)));
}

TEST_F(EarlyPingsTest, CorrelatingOnTheEchoedValueJudgesEveryTestOnItsOwnAnswerAndNamesTheOneAnsweredTwice) {
  auto outcome = runScenario({"-correlate", "n=n"});
  EXPECT_EQ(outcome.exitStatus, 1);
  EXPECT_THAT(synthetic(), ElementsAre("ID: T1, Status: Success, Command: sign", "ID: T2, Status: Success, Command: sign",
                                       "ID: T3, Status: Success, Command: sign",
                                       "ID: T4-MUST-FAIL, Status: Success (Expected Failure: " + kDescription +
                                           "), Command: no-such-command"));
  // Each signed file is its own test's.
  for (const std::string id : {"T1", "T2", "T3"}) EXPECT_THAT(file("arquivos-assinados/" + id + ".txt"), HasSubstr("n:" + id + " "));
  EXPECT_THAT(detailed(), Contains(StartsWith("Discarded an answer for message ID T1 that came while message ID T2 ran: ")));
  EXPECT_THAT(afterTotals(consoleLines(outcome)), testing::IsSupersetOf({std::string("Falhas:"), "  T1: " + kT1Twice}));
  EXPECT_THAT(outcome.out, Not(HasSubstr("Pairing not proven"))) << "every answer was paired by its value";
  EXPECT_THAT(testsupport::stripTimestamps(outcome.err), Not(Contains(kPingsAhead)));

  EXPECT_THAT(caseLines(file("run.xml")),
              ElementsAre("T1 ", "T2 ", "T3 ", "T4-MUST-FAIL ", "testar More than one answer: T1: " + kT1Twice));
  EXPECT_THAT(file("run.html"), HasSubstr(htmlProblem("T1", "More than one answer", kT1Twice)));
}

TEST_F(EarlyPingsTest, SettlingFindsTheSecondAnswerInItsOwnTestAndTheRestAreJudgedOnTheirOwn) {
  auto outcome = runScenario({"-settle", "400"});
  EXPECT_EQ(outcome.exitStatus, 1);
  const std::string twice = "the signer answered with 2 messages, not one";
  EXPECT_THAT(synthetic(), ElementsAre("ID: T1, Status: Failure, Command: sign, Error: " + twice,
                                       "ID: T2, Status: Success, Command: sign", "ID: T3, Status: Success, Command: sign",
                                       "ID: T4-MUST-FAIL, Status: Success (Expected Failure: " + kDescription +
                                           "), Command: no-such-command"));
  EXPECT_THAT(detailed(), Contains(StartsWith("Discarded unexpected message from the signer after the response for "
                                              "message ID T1: ")));
  EXPECT_THAT(afterTotals(consoleLines(outcome)), Not(Contains(StartsWith("Run failed: "))));
  EXPECT_THAT(caseLines(file("run.xml")),
              ElementsAre("T1 More than one answer: " + twice, "T2 ", "T3 ", "T4-MUST-FAIL "));
}

struct SilentSignerCase {
  const char* name;
  std::vector<std::string> signerArgs;
};

class PingsNeverAnsweredTest : public RunTest, public testing::WithParamInterface<SilentSignerCase> {};

TEST_P(PingsNeverAnsweredTest, AShiftNeverEndsTheRunGreen) {
  restartSigner(GetParam().signerArgs);
  // A signer that never answers the opening ping is known as such within the -timeout.
  auto outcome = runCatalogue(scenario(/*flagged=*/false), {"-timeout", "2", "-junit", "run.xml", "-html", "run.html"});
  EXPECT_EQ(outcome.exitStatus, 1);
  const std::vector<std::string> tail = afterTotals(consoleLines(outcome));
  EXPECT_THAT(tail, Contains("Run failed: " + kMoreAnswers));
  EXPECT_THAT(tail, Contains("Pairing not proven for 4 of 4 answered tests: no pong of the signer marked the end of "
                             "their answers (-correlate or -settle make it provable)"));
  EXPECT_THAT(testsupport::stripTimestamps(outcome.err), Contains(kNoPings));
  EXPECT_THAT(caseLines(file("run.xml")), Contains("testar More answers than requests: " + kMoreAnswers));
  EXPECT_THAT(file("run.html"), HasSubstr(htmlProblem("testar", "More answers than requests", kMoreAnswers)));
}

INSTANTIATE_TEST_SUITE_P(Signers, PingsNeverAnsweredTest,
                         testing::Values(SilentSignerCase{"OneRequestAtATime", {"--pings", "drop"}},
                                         SilentSignerCase{"Workers", {"--workers", "--pings", "drop"}}),
                         [](const testing::TestParamInfo<SilentSignerCase>& info) { return info.param.name; });

/// The stand-in's script features, each with the verdict it gives, as they
/// come from a signer with workers.
TEST_F(EarlyPingsTest, EveryScriptOfTheStandInWorksWithWorkers) {
  const std::string twice = ", Error: the signer answered with 2 messages, not one";
  auto outcome = runCatalogue(
      "[" + e2e::scriptEntry("FRAGMENTS", R"("fragments":3)") + "," + e2e::scriptEntry("MESSAGES", R"("messages":2)") +
          "," + e2e::scriptEntry("BINARY", R"("binary":true,"frameBytes":7)") + "," +
          e2e::scriptEntry("PING", R"("pingFirst":true,"pingPayload":"hi")") + "," +
          e2e::scriptEntry("ERROR", R"("reply":"{\"error\":\"PIN incorreto\"}")") + "," +
          e2e::scriptEntry("TOGETHER", R"("extra":"{}")") + "," + e2e::scriptEntry("LARGE", R"("signatureBytes":3000000)") +
          "," + e2e::scriptEntry("CLOSE", R"("close":true)") + "," + e2e::scriptEntry("AFTER-CLOSE", R"("nagle":true)") +
          "," + e2e::scriptEntry("DROP", R"("drop":true)") + "," + e2e::scriptEntry("RAW", R"("rawHex":"81027b7d")") +
          "," + e2e::scriptEntry("LAST", "") + "]");
  EXPECT_EQ(outcome.exitStatus, 1);
  EXPECT_THAT(synthetic(),
              ElementsAreArray(std::vector<std::string>{"ID: FRAGMENTS, Status: Success, Command: sign", "ID: MESSAGES, Status: Success, Command: sign",
                                "ID: BINARY, Status: Success, Command: sign", "ID: PING, Status: Success, Command: sign",
                                "ID: ERROR, Status: Failure, Command: sign, Error: PIN incorreto",
                                "ID: TOGETHER, Status: Failure, Command: sign" + twice,
                                "ID: LARGE, Status: Success, Command: sign", "ID: CLOSE, Status: Failure, Command: sign",
                                "ID: AFTER-CLOSE, Status: Success, Command: sign", "ID: DROP, Status: Failure, Command: sign",
                                "ID: RAW, Status: Success, Command: sign", "ID: LAST, Status: Success, Command: sign"}));
  EXPECT_TRUE(signer_->waitForLogLine("pong: hi")) << "the ping of PING's answer was answered";
  EXPECT_THAT(detailed(), Contains("Reconnected to wss://127.0.0.1:" + portText() + "/signer/ before message ID RAW"));
}

}  // namespace
