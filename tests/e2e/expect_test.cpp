// A test that says what it expects, run against the stand-in signer: the
// error it must get, a cancellation, fields, counts and types, a time limit;
// bad expectations refused with the entry named; and what the console, the
// JUnit report and the HTML page (in a real browser) say of them.
#include <filesystem>

#include "e2e/headless_browser.h"
#include "e2e/run_fixture.h"
#include "support/testar_command.h"
#include "support/xml_reading.h"

namespace {

namespace fs = std::filesystem;
using e2e::failureBlock;
using e2e::RunTest;
using e2e::scriptedEntry;
using testing::Contains;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::MatchesRegex;
using testing::Not;
using testsupport::Element;

/// An entry whose request asks the stand-in for `reply`, with `fields` (",..." JSON members) added.
std::string answering(const std::string& id, const std::string& reply, const std::string& fields) {
  return scriptedEntry(id, reply, fields);
}

// The leading comma lets this follow an entry's earlier members. The pattern is anchored at both
// ends, so the error must be exactly "PIN incorreto"; a longer text that merely holds those words
// would not match.
const char* const kPinExpected =
    R"(,"expectedToFail":true,"description":"wrong PIN","expect":{"error":{"matches":"^PIN incorreto$"}})";

// Both answers are errors and both entries expect a failure, so only the pattern tells them apart.
// "PIN incorreto" matches and passes; "Erro interno" does not, and fails although an error was
// expected.
TEST_F(RunTest, AnExpectedErrorPassesOnlyAsItself) {
  auto outcome = runCatalogue("[" + answering("OWN", R"({"error":"PIN incorreto"})", kPinExpected) + "," +
                              answering("OTHER", R"({"error":"Erro interno"})", kPinExpected) + "]");
  // OTHER alone causes this status, as OWN passes.
  EXPECT_EQ(outcome.exitStatus, 1) << outcome.err;
  EXPECT_THAT(synthetic(),
              ElementsAre("ID: OWN, Status: Success (Expected Failure: wrong PIN), Command: sign",
                          "ID: OTHER, Status: Failure (Expectation not met: error: expected a text matching "
                          "/^PIN incorreto$/, came \"Erro interno\"), Command: sign"));
  // The block lists OTHER only, with the entry's description on a line of its own, indented deeper
  // than the reason.
  EXPECT_THAT(failureBlock(consoleLines(outcome)),
              ElementsAre("Falhas:",
                          "  OTHER: Expectation not met: error: expected a text matching /^PIN incorreto$/, came "
                          "\"Erro interno\"",
                          "    wrong PIN"));
  EXPECT_EQ(outcome.err, "");
}

// The three entries cover a cancellation that was expected and came, one that was expected while
// the signer answered normally, and one that came without any "expect". Only the first passes.
TEST_F(RunTest, AnExpectedCancellationPasses) {
  auto outcome = runCatalogue(
      "[" + answering("CANCEL", R"({"actionCanceled":true})", R"(,"expect":{"actionCanceled":true})") + "," +
      answering("ANSWERED", "{}", R"(,"description":"the user cancels","expect":{"actionCanceled":true})") + "," +
      answering("PLAIN", R"({"actionCanceled":true})", "") + "]");
  EXPECT_EQ(outcome.exitStatus, 1);
  EXPECT_THAT(synthetic(), ElementsAre("ID: CANCEL, Status: Success (Expected Cancellation), Command: sign",
                                       "ID: ANSWERED, Status: Failure (Expectation not met: actionCanceled: "
                                       "expected true, came nothing), Command: sign",
                                       "ID: PLAIN, Status: Cancelled, Command: sign"));
  // PLAIN has no description, so no indented line follows its reason, while ANSWERED shows one.
  EXPECT_THAT(failureBlock(consoleLines(outcome)),
              ElementsAre("Falhas:", "  ANSWERED: Expectation not met: actionCanceled: expected true, came nothing",
                          "    the user cancels", "  PLAIN: Cancelled"));
  // Alone, the expected cancellation is a clean run.
  outcome = runCatalogue(
      "[" + answering("CANCEL", R"({"actionCanceled":true})", R"(,"expect":{"actionCanceled":true})") + "]");
  // The first run cannot show this, since ANSWERED and PLAIN already set its exit status to 1.
  EXPECT_EQ(outcome.exitStatus, 0) << outcome.err;
}

// Every matcher comes as a pair, one entry that passes and a -NOT twin that fails. The table feeds
// both the catalogue and the expected log lines, so a new row is run and checked without further
// code, but the total of failures at the end must be kept in step by hand.
TEST_F(RunTest, CountsRegexesTypesAndAbsentKeysPassAndFailAsWritten) {
  // All the cases share this one answer. It must hold no "error" key, or ABSENT would fail.
  const std::string reply = R"({"listOfSignatures":["a","b","c"],"status":"ok","code":7})";
  struct Case {
    const char* id;
    const char* expect;
    const char* line;  // "" when it passes
  };
  // "^o" has no end anchor, so it matches "ok", while "^ko$" does not. The path
  // "listOfSignatures.*" applies the type to the elements "a", "b" and "c" rather than to the
  // list. VALUE-NOT shows that numbers are compared as written: 7.0 and 7 are equal in value, yet
  // the entry fails.
  const std::vector<Case> cases = {
      {"COUNT", R"({"listOfSignatures":{"count":3}})", ""},
      {"COUNT-NOT", R"({"listOfSignatures":{"count":2}})",
       "listOfSignatures: expected a count of 2, came a count of 3"},
      {"REGEX", R"({"status":{"matches":"^o"}})", ""},
      {"REGEX-NOT", R"({"status":{"matches":"^ko$"}})", "status: expected a text matching /^ko$/, came \"ok\""},
      {"TYPE", R"({"code":{"type":"number"},"listOfSignatures.*":{"type":"string"}})", ""},
      {"TYPE-NOT", R"({"code":{"type":"string"}})", "code: expected a string, came 7"},
      {"ABSENT", R"({"error":{"exists":false}})", ""},
      {"ABSENT-NOT", R"({"status":{"exists":false}})", "status: expected no value, came \"ok\""},
      {"VALUE", R"({"status":"ok","code":7})", ""},
      {"VALUE-NOT", R"({"code":7.0})", "code: expected 7.0, came 7"},
  };
  // The text starts as "[" with size 1, so the size test below adds a comma before each entry
  // except the first.
  std::string catalogue = "[";
  for (const Case& c : cases) {
    if (catalogue.size() > 1) catalogue += ",";
    catalogue += answering(c.id, reply, std::string(R"(,"expect":)") + c.expect);
  }
  auto outcome = runCatalogue(catalogue + "]");
  EXPECT_EQ(outcome.exitStatus, 1);
  std::vector<std::string> expected;
  for (const Case& c : cases) {
    // An empty line marks a case that passes. It is turned into a std::string first because
    // comparing the pointer with "" would compare addresses, not text.
    expected.push_back(std::string(c.line).empty()
                           ? std::string("ID: ") + c.id + ", Status: Success, Command: sign"
                           : std::string("ID: ") + c.id + ", Status: Failure (Expectation not met: " + c.line +
                                 "), Command: sign");
  }
  // Comparing whole vectors also pins the order and the number of lines, so a missing or repeated
  // result fails here.
  EXPECT_EQ(synthetic(), expected);
  // Five of the ten rows have a line that is not empty, which gives this total.
  EXPECT_THAT(consoleLines(outcome), Contains("Testes com falha: 5"));
}

// The answer has a "status" but no "n", so the exists matcher fails in both modes. The -update run
// must come first, because it records the golden file that the -test-golden run reads.
TEST_F(RunTest, ExpectationsHoldInGoldenModesAsWell) {
  const std::string catalogue =
      "[" + answering("G", R"({"status":"ok"})", R"(,"expect":{"status":"ok","n":{"exists":true}})") + "]";
  auto outcome = runCatalogue(catalogue, {"-update"});
  EXPECT_EQ(outcome.exitStatus, 1);
  EXPECT_TRUE(exists("golden_files/G.golden")) << "the golden file is recorded all the same";
  EXPECT_THAT(synthetic(), ElementsAre("ID: G, Status: Failure (Expectation not met: n: expected a value, came "
                                       "nothing), Command: sign"));
  // The answer is the same as the recorded one, so the golden comparison has nothing to report and
  // the failure comes from the expectation alone.
  outcome = runCatalogue(catalogue, {"-test-golden"});
  EXPECT_EQ(outcome.exitStatus, 1);
  EXPECT_THAT(synthetic(), ElementsAre("ID: G, Status: Failure (Expectation not met: n: expected a value, came "
                                       "nothing), Command: sign"));
}

// Two limits are at work, maxMs in an entry and -max-ms 150 for the run. With a delay of 400 ms,
// SLOW breaks its own 100 and RUN-LIMIT, having none, breaks the 150; OWN-LIMIT passes because its
// 20000 replaces the 150.
TEST_F(RunTest, MaxMsFailsASlowAnswerWithItsTime) {
  const std::string slow = R"("delayMs":400)";
  auto entry = [&](const std::string& id, const std::string& script, const std::string& fields) {
    std::string text = e2e::scriptEntry(id, script);
    // The last character of the entry is its closing brace, so the fields land just inside it.
    // They must begin with a comma.
    text.insert(text.size() - 1, fields);
    return text;
  };
  auto outcome = runCatalogue("[" + entry("SLOW", slow, R"(,"maxMs":100)") + "," +
                                  entry("FAST", "", R"(,"maxMs":5000)") + "," +
                                  entry("OWN-LIMIT", slow, R"(,"maxMs":20000)") + "," +
                                  entry("RUN-LIMIT", slow, "") + "]",
                              {"-max-ms", "150"});
  EXPECT_EQ(outcome.exitStatus, 1);
  const std::vector<std::string> lines = synthetic();
  // This has to stop the test on a mismatch, since the lines are read by index below.
  ASSERT_EQ(lines.size(), 4u);
  // The time taken differs from run to run, so a pattern stands in for the number while the limit
  // is checked exactly.
  EXPECT_THAT(lines[0], MatchesRegex(R"(ID: SLOW, Status: Failure \(Too slow: took [0-9,]+ ms, limit 100 ms\), Command: sign)"));
  EXPECT_EQ(lines[1], "ID: FAST, Status: Success, Command: sign");
  EXPECT_EQ(lines[2], "ID: OWN-LIMIT, Status: Success, Command: sign") << "an entry's own maxMs wins over -max-ms";
  EXPECT_THAT(lines[3], MatchesRegex(R"(ID: RUN-LIMIT, Status: Failure \(Too slow: took [0-9,]+ ms, limit 150 ms\), Command: sign)"));
  const std::vector<std::string> block = failureBlock(consoleLines(outcome));
  // The heading and one line each for SLOW and RUN-LIMIT make three; neither entry has a
  // description to add another.
  ASSERT_EQ(block.size(), 3u);
  EXPECT_THAT(block[1], MatchesRegex(R"(  SLOW: Too slow: took [0-9,]+ ms, limit 100 ms)"));
}

// Each bad entry is placed second, after a valid one. That gives the "entry #2" in the messages,
// and the empty log then proves that even the valid entry before it was not run.
TEST_F(RunTest, BadExpectationsAreCatalogueErrorsNamingTheEntry) {
  struct Case {
    const char* entry;
    const char* message;
  };
  // Each message is a fragment that starts at the entry number, so the position reported before it
  // is not pinned. The fourth entry has no id, and its message therefore names it by number only.
  const std::vector<Case> cases = {
      {R"({"id":"A","expect":{"listOfSignatures":{"size":3}}})",
       R"(, entry #2 (id "A"): the expect matcher "size" at "listOfSignatures" is not one that testar knows )"
       R"((equals, matches, contains, exists, type, count, min, max))"},
      {R"({"id":"A","expect":{"error":{"matches":"(PIN"}}})",
       R"(, entry #2 (id "A"): the matches expression "(PIN" at "error")"},
      {R"({"id":"A","expect":{"n":{"count":"3"}}})",
       R"(, entry #2 (id "A"): the count at "n" is not a whole number of 0 or more (it is a string))"},
      {R"({"expect":{"n":{"type":"text"}}})", R"(, entry #2: the type at "n" is not one of )"},
      {R"({"id":"A","maxMs":"fast"})",
       R"(, entry #2 (id "A"): the maxMs value is not a positive whole number of milliseconds (it is a string))"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    auto outcome = runCatalogue("[" + scriptedEntry("OK", "{}") + "," + c.entry + "]");
    EXPECT_EQ(outcome.exitStatus, 1);
    EXPECT_THAT(e2e::fatalLine(outcome), HasSubstr("Error unmarshalling test messages: "));
    EXPECT_THAT(e2e::fatalLine(outcome), HasSubstr(c.message));
    EXPECT_THAT(synthetic(), testing::IsEmpty()) << "no test runs";
  }
}

/// The testcase named `name` of a JUnit report.
const Element* testCase(const Element& suite, const std::string& name) {
  for (const Element& child : suite.children) {
    // The pointer leads into the suite's own children, so it is good only while that suite lives
    // unchanged.
    if (child.name == "testcase" && child.attributes.at("name") == name) return &child;
  }
  // Callers assert that the result is not null before they use it.
  return nullptr;
}

// The four entries give four different verdicts: an unmet expectation, too slow, a plain success
// and an expected cancellation. One run writes both reports, which are then checked against the
// same results.
TEST_F(RunTest, JUnitAndTheHtmlPageTellTheExpectationsTheDescriptionsAndTheTimes) {
  fs::create_directory(dir_.path() / "reports");
  // SLOW uses another command than the rest so that the page's table of times gets a second row.
  // Its 300 ms delay is well over its limit of 50 ms.
  std::string slow = e2e::scriptEntry("SLOW", R"("delayMs":300)", "signxml");
  slow.insert(slow.size() - 1, R"(,"description":"signs quickly","maxMs":50)");
  auto outcome = runCatalogue("[" + answering("OTHER", R"({"error":"Erro interno"})", kPinExpected) + "," + slow +
                                  "," + answering("OK", "{}", R"(,"description":"a plain signature")") + "," +
                                  answering("CANCEL", R"({"actionCanceled":true})", R"(,"expect":{"actionCanceled":true})") +
                                  "]",
                              {"-junit", "reports/run.xml", "-html", "reports/run.html"});
  EXPECT_EQ(outcome.exitStatus, 1) << outcome.err;

  Element suite;
  ASSERT_TRUE(testsupport::parseXml(file("reports/run.xml"), suite));
  EXPECT_TRUE(testsupport::validAgainstSchema(file("reports/run.xml"), testsupport::kJUnitSchema));
  // OTHER and SLOW are the two; the expected cancellation does not count as a failure.
  EXPECT_EQ(suite.attributes.at("failures"), "2");
  const Element* other = testCase(suite, "OTHER");
  ASSERT_NE(other, nullptr);
  ASSERT_EQ(other->children.size(), 1u);
  EXPECT_EQ(other->children[0].attributes.at("type"), "Expectation not met");
  EXPECT_EQ(other->children[0].attributes.at("message"),
            "Expectation not met: error: expected a text matching /^PIN incorreto$/, came \"Erro interno\"");
  EXPECT_EQ(other->children[0].text,
            "Description: wrong PIN\nThe answer to message ID OTHER did not meet an expectation:\n  error: expected "
            "a text matching /^PIN incorreto$/, came \"Erro interno\"");
  const Element* slowCase = testCase(suite, "SLOW");
  ASSERT_NE(slowCase, nullptr);
  // The report gives seconds, so the 300 ms delay must show as at least 0.3.
  EXPECT_GE(std::stod(slowCase->attributes.at("time")), 0.3) << "the measured time";
  ASSERT_EQ(slowCase->children.size(), 1u);
  EXPECT_EQ(slowCase->children[0].attributes.at("type"), "Too slow");
  EXPECT_THAT(slowCase->children[0].text, testing::StartsWith("Description: signs quickly\n"));
  const Element* cancel = testCase(suite, "CANCEL");
  ASSERT_NE(cancel, nullptr);
  // The cancelled test passed, so its only child is a note in system-out and not a failure
  // element.
  ASSERT_EQ(cancel->children.size(), 1u);
  EXPECT_EQ(cancel->children[0].name, "system-out");
  EXPECT_EQ(cancel->children[0].text, "expected cancellation");

  // The JUnit checks above have already run by now; without a browser only the checks of the page
  // are skipped.
  if (e2e::browserPath().empty() || !fs::exists(e2e::browserPath())) GTEST_SKIP() << "no headless browser";
  std::string error;
  std::unique_ptr<e2e::HeadlessBrowser> browser = e2e::HeadlessBrowser::open(
      "file://" + (dir_.path() / "reports" / "run.html").string(), dir_.path() / "browser-profile", error);
  ASSERT_NE(browser, nullptr) << error;
  // The browser's results come back as JSON text, which is why lists and even booleans are
  // compared as strings from here on.
  EXPECT_EQ(browser->evaluate("[...document.querySelectorAll('main > section')].map(s => s.id)"),
            R"(["failures","times","tests"])");
  // Per command: the count, the median, the 95th percentile and the slowest test.
  EXPECT_EQ(browser->evaluate("[...document.querySelectorAll('#times tbody tr')].map(r => "
                              "[r.cells[0].textContent, r.cells[1].textContent])"),
            R"([["sign","3"],["signxml","1"]])");
  // Row 1 is signxml, as the check above established, and SLOW is its only test, so it must be the
  // slowest one named.
  EXPECT_EQ(browser->evaluate("document.querySelectorAll('#times tbody tr')[1].cells[4].textContent.startsWith('SLOW ')"),
            "true");
  // With a single test the median is that test's own time, hence the same bound of 0.3 seconds.
  EXPECT_EQ(browser->evaluate("Number(document.querySelectorAll('#times tbody tr')[1].cells[2].textContent) >= 0.3"),
            "true");
  // Every test's description, the failed ones' in their details as well.
  EXPECT_EQ(browser->evaluate("[...document.querySelectorAll('#test-table .rows > div')].map(r => "
                              "(r.querySelector('.d') || {textContent: ''}).textContent)"),
            R"(["wrong PIN","signs quickly","a plain signature",""])");
  // Only the two failed tests have details here, so "a plain signature" from the passing OK must
  // not appear.
  EXPECT_EQ(browser->evaluate("[...document.querySelectorAll('#failures details p.description')].map(p => p.textContent)"),
            R"(["wrong PIN","signs quickly"])");
  // The third child of a row holds the verdict; the rows follow the order of the catalogue.
  EXPECT_EQ(browser->evaluate("[...document.querySelectorAll('#test-table .rows > div')].map(r => r.children[2].textContent)"),
            R"(["Expectation not met","Too slow","Success","Expected cancellation"])");
}

}  // namespace
