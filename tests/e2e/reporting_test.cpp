// What a tester reads when tests fail: the reason of each failed test after
// the summary, test selection (-run) and the per-test time limit (-timeout),
// golden-file mismatches shown as a diff with the response kept beside the
// golden file, and the hints that come with a connection that cannot open.
#include <chrono>
#include <filesystem>

#include "e2e/run_fixture.h"
#include "support/testar_command.h"
#include "support/ports.h"

namespace {

namespace fs = std::filesystem;
using e2e::jsonString;
using e2e::failureBlock;
using e2e::RunTest;
using e2e::scriptedEntry;
using testing::Contains;
using testing::ElementsAre;
using testing::ElementsAreArray;
using testing::HasSubstr;
using testing::Not;
using testing::StartsWith;

// Seven of the eight entries fail, each in its own way. The block is matched whole and in order,
// so OK must be absent and the failures must follow the catalogue's order. PIN and the later
// entries also show that the run goes on after a timeout and a dropped connection.
TEST_F(RunTest, FailedTestsAreListedWithTheirReasonAfterTheSummary) {
  const auto start = std::chrono::steady_clock::now();
  // LINES replies with the JSON escapes \n and \t, and its expected reason shows them as a
  // backslash and a letter again, so a reason with line breaks still takes one line of the list.
  // BAD has an array as its request, which is refused with a reason of its own.
  auto outcome = runCatalogue(
      "[" + scriptedEntry("OK", "{}") + "," +
          e2e::scriptEntry("SLOW", R"("noReply":true)") + "," +
          e2e::scriptEntry("DROP", R"("drop":true)") + "," +
          scriptedEntry("PIN", R"({"error":"PIN incorreto"})") + "," +
          scriptedEntry("CANCEL", R"({"actionCanceled":true})") + "," +
          scriptedEntry("SHOULD", "{}", R"(,"expectedToFail":true)") + "," +
          scriptedEntry("LINES", "{\"error\":\"two\\nlines\\tand a tab\"}") + "," +
          R"({"id":"BAD","messageContent":[1]})" + "]",
      {"-timeout", "1"});
  const auto elapsed = std::chrono::steady_clock::now() - start;

  EXPECT_EQ(outcome.exitStatus, 1);
  EXPECT_THAT(failureBlock(consoleLines(outcome)),
              ElementsAre("Falhas:",
                          "  SLOW: Timeout after 1 s",
                          StartsWith("  DROP: Failure: the signer dropped the connection"),
                          "  PIN: Failure: error: PIN incorreto",
                          "  CANCEL: Cancelled",
                          "  SHOULD: Should have failed",
                          "  LINES: Failure: error: two\\nlines\\tand a tab",
                          "  BAD: Request is not valid JSON: the request is an array, not a JSON object"));
  // The silent signer held its test for the -timeout of 1 s, not 600.
  EXPECT_LT(elapsed, std::chrono::seconds(30));
  // The synthetic log gives the bare status; the limit of 1 s appears in the failure list.
  EXPECT_THAT(synthetic(), Contains("ID: SLOW, Status: Timeout, Command: sign"));
}

// The heading itself must be missing, not just the entries under it.
TEST_F(RunTest, AllPassingRunHasNoFailureList) {
  auto outcome = runCatalogue("[" + scriptedEntry("OK", "{}") + "]");
  EXPECT_EQ(outcome.exitStatus, 0);
  EXPECT_THAT(consoleLines(outcome), Not(Contains("Falhas:")));
}

// The limit covers the whole reason, prefix and dots included: "Failure: error: " is 16
// characters, then 181 of the 500 e's, then 3 dots, which makes 200.
TEST_F(RunTest, LongReasonIsCutToTwoHundredCharacters) {
  const std::string error(500, 'e');
  auto outcome = runCatalogue("[" + scriptedEntry("LONG", R"({"error":")" + error + R"("})") + "]");
  const auto block = failureBlock(consoleLines(outcome));
  // An assertion rather than an expectation, because block[1] is read next: the heading, then the
  // single failure.
  ASSERT_EQ(block.size(), 2u);
  // Cuts off the indent and the id, so the 200 characters are counted from the reason and not from
  // the start of the line.
  const std::string reason = block[1].substr(std::string("  LONG: ").size());
  EXPECT_EQ(reason.size(), 200u);
  EXPECT_EQ(reason, "Failure: error: " + std::string(181, 'e') + "...");
  // The synthetic line keeps the whole error.
  EXPECT_THAT(synthetic(), ElementsAre("ID: LONG, Status: Failure, Command: sign, Error: " + error));
}

// One filter and the ids it must select from the catalogue in the test below, listed in catalogue
// order because the log is compared in order. The name becomes part of the GoogleTest test name,
// so it must be unique and hold only letters, digits and underscores.
struct SelectionCase {
  const char* name;
  const char* filter;
  std::vector<std::string> ids;
};

// RunTest already is the fixture, so only the parameter interface is mixed in to let TEST_P use
// it.
class RunFilterTest : public RunTest, public testing::WithParamInterface<SelectionCase> {};

TEST_P(RunFilterTest, RunsOnlyTheMatchingIdsAndCountsOnlyThem) {
  auto outcome = runCatalogue("[" + scriptedEntry("PDF-1", "{}") + "," + scriptedEntry("PDF-2", "{}") + "," +
                                  scriptedEntry("XML-1", "{}") + "," + scriptedEntry("xml-pdf", "{}") + "]",
                              {"-run", GetParam().filter});
  EXPECT_EQ(outcome.exitStatus, 0) << outcome.err;
  const std::size_t n = GetParam().ids.size();
  std::vector<std::string> lines;
  for (const std::string& id : GetParam().ids) lines.push_back("ID: " + id + ", Status: Success, Command: sign");
  // An exact match: a test that was filtered out must leave no line at all, not even one marked as
  // skipped.
  EXPECT_THAT(synthetic(), ElementsAreArray(lines));
  const auto console = consoleLines(outcome);
  // Both the opening line and the total count the selected tests, so "^PDF-" announces 2 although
  // the catalogue holds 4.
  EXPECT_THAT(console, Contains("Iniciando testes de " + std::to_string(n) + " mensagens. Resultados:"));
  EXPECT_THAT(console, Contains("Total de testes: " + std::to_string(n)));
}

// The expression is searched for anywhere in the id unless it is anchored, and letter case counts:
// "pdf" finds xml-pdf but not PDF-1, and "PDF" the reverse. In the alternatives the parentheses
// make ^ and $ apply to both ids.
INSTANTIATE_TEST_SUITE_P(
    Filters, RunFilterTest,
    testing::Values(SelectionCase{"Prefix", "^PDF-", {"PDF-1", "PDF-2"}},
                    SelectionCase{"AnywhereInTheId", "pdf", {"xml-pdf"}},
                    SelectionCase{"Alternatives", "^(PDF-2|XML-1)$", {"PDF-2", "XML-1"}},
                    SelectionCase{"CaseMatters", "PDF", {"PDF-1", "PDF-2"}},
                    SelectionCase{"Empty", "", {"PDF-1", "PDF-2", "XML-1", "xml-pdf"}}),
    [](const testing::TestParamInfo<SelectionCase>& info) { return info.param.name; });

// A catalogue whose only test is filtered out and one that is empty must end alike: one error
// line, status 1 and no opening line on the console.
TEST_F(RunTest, RunThatSelectsNoTestIsFatal) {
  // A mistyped filter would otherwise run nothing and exit 0: a green CI job.
  for (const std::string& catalogue : {"[" + scriptedEntry("PDF-1", "{}") + "]", std::string("[]")}) {
    SCOPED_TRACE(catalogue);
    auto outcome = runCatalogue(catalogue, {"-run", "^nothing$"});
    EXPECT_EQ(outcome.exitStatus, 1);
    EXPECT_THAT(testsupport::stripTimestamps(outcome.err), ElementsAre("No test in cat.json matches -run ^nothing$"));
    EXPECT_THAT(consoleLines(outcome), Not(Contains(StartsWith("Iniciando testes"))));
    EXPECT_THAT(synthetic(), ElementsAre());
  }
}

// A bad expression is a usage error with status 2, unlike the status 1 of a filter that matches
// nothing. It must be caught before the run leaves a trace, hence the checks for empty output, no
// log and no output folder.
TEST_F(RunTest, InvalidRunExpressionIsAnOptionError) {
  auto outcome = runCatalogue("[]", {"-run", "(unclosed"});
  EXPECT_EQ(outcome.exitStatus, 2);
  EXPECT_EQ(outcome.out, "");
  EXPECT_THAT(outcome.err, StartsWith("invalid value \"(unclosed\" for flag -run: "));
  EXPECT_THAT(outcome.err, HasSubstr("\nUsage of "));
  EXPECT_FALSE(exists("synthetic.log"));
  EXPECT_FALSE(exists("arquivos-assinados"));
}

TEST_F(RunTest, TimeoutAlsoBoundsAnOpeningThatNeverAnswers) {
  // A listener that accepts TCP and says nothing: without a bound the
  // opening would wait for ever.
  testsupport::SilentTcpListener silent;
  const auto start = std::chrono::steady_clock::now();
  // Points -ws at the silent listener, which is declared first so that it stays open for the whole
  // run.
  auto outcome = runTestar({"-t", "cat.json", "-ws", std::to_string(silent.port()), "-timeout", "1"});
  EXPECT_EQ(outcome.exitStatus, 1);
  EXPECT_THAT(outcome.err, HasSubstr(e2e::silentPeerCause("1 s")));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
}

// Nothing listens on the chosen port, so the connection is refused at once. The message must be a
// single line that repeats the port in both the URL and the hint.
TEST_F(RunTest, RefusedConnectionSaysTheSignerDoesNotRunAndHowToStartIt) {
  const std::string port = std::to_string(testsupport::unusedLoopbackPort());
  auto outcome = runTestar({"-t", "cat.json", "-ws", port});
  EXPECT_EQ(outcome.exitStatus, 1);
  const auto errors = testsupport::stripTimestamps(outcome.err);
  ASSERT_EQ(errors.size(), 1u) << outcome.err;
  EXPECT_EQ(errors[0], "dial wss://127.0.0.1:" + port + "/signer/: " + e2e::refusedCause() +
                           " (the signer does not seem to run on port " + port +
                           "; start it, or let testar start it with -bg)");
}

TEST_F(RunTest, UntrustedCertificateSaysHowToNameTheAuthority) {
  // OpenSSL takes its trusted authorities from this variable. An empty file leaves none, so the
  // test signer's certificate fails verification. It has to be set before the program is started.
  environment_ = {"SSL_CERT_FILE=/dev/null"};
  auto outcome = runCatalogue("[]");
  EXPECT_EQ(outcome.exitStatus, 1);
  const auto errors = testsupport::stripTimestamps(outcome.err);
  ASSERT_EQ(errors.size(), 1u) << outcome.err;
  // Only the beginning is fixed, since the verification error's own words follow; the hint is
  // looked for separately.
  EXPECT_THAT(errors[0], StartsWith("dial wss://127.0.0.1:" + portText() + "/signer/: TLS handshake: certificate "
                                    "verify failed: "));
  EXPECT_THAT(errors[0], HasSubstr("SSL_CERT_FILE="));
}

class GoldenMismatchTest : public RunTest {
 protected:
  std::string catalogueWith(const std::string& reply) {
    return "[" + scriptedEntry("T", reply) + "]";
  }
};

TEST_F(GoldenMismatchTest, DifferingResponseIsKeptAsReceivedAndTheDiffIsLogged) {
  // Creates the golden file that the second run compares with; without it the test would meet a
  // missing file instead of a difference.
  ASSERT_EQ(runCatalogue(catalogueWith(R"({"a":1,"b":"old","c":true})"), {"-update"}).exitStatus, 0);
  auto outcome = runCatalogue(catalogueWith(R"({"a":1,"b":"new","c":true})"), {"-test-golden"});

  EXPECT_EQ(outcome.exitStatus, 1);
  EXPECT_THAT(synthetic(), ElementsAre("ID: T, Status: Failure, Command: sign"));
  EXPECT_EQ(file("golden_files/T.golden.received"), "{\n  \"a\": 1,\n  \"b\": \"new\",\n  \"c\": true\n}\n");
  // A comparison must leave the golden file as it was.
  EXPECT_EQ(file("golden_files/T.golden"), "{\n  \"a\": 1,\n  \"b\": \"old\",\n  \"c\": true\n}\n");
  const auto details = detailed();
  const auto heading = std::find(details.begin(), details.end(),
                                 "Golden file mismatch for message ID T: " + testsupport::testarPath("golden_files/T.golden") + " differs from the "
                                 "response, first difference at line 3:");
  ASSERT_NE(heading, details.end());
  // Matches everything from the heading to the end of the log, so any line logged after the hint
  // breaks this test. The suggested pattern is anchored to select T alone.
  EXPECT_THAT(std::vector<std::string>(heading + 1, details.end()),
              ElementsAre("!NOPREFIX!--- " + testsupport::testarPath("golden_files/T.golden"), "!NOPREFIX!+++ " + testsupport::testarPath("golden_files/T.golden.received"),
                          "!NOPREFIX!@@ -1,5 +1,5 @@", "!NOPREFIX! {", "!NOPREFIX!   \"a\": 1,",
                          "!NOPREFIX!-  \"b\": \"old\",", "!NOPREFIX!+  \"b\": \"new\",",
                          "!NOPREFIX!   \"c\": true", "!NOPREFIX! }",
                          "!NOPREFIX!To accept this response: testar -accept '^T$'"));
  EXPECT_THAT(failureBlock(consoleLines(outcome)),
              ElementsAre("Falhas:", "  T: Golden file differs: " + testsupport::testarPath("golden_files/T.golden.received")));

  // Once the response matches again, the stale .received file goes.
  ASSERT_EQ(runCatalogue(catalogueWith(R"({"a":1,"b":"old","c":true})"), {"-test-golden"}).exitStatus, 0);
  EXPECT_FALSE(exists("golden_files/T.golden.received"));
}

TEST_F(GoldenMismatchTest, RepeatedIdWarnsAndNeverNamesAReceivedFileALaterTestRewrites) {
  ASSERT_EQ(runCatalogue(catalogueWith(R"({"a":1})"), {"-update"}).exitStatus, 0);
  // The first T differs, the second matches (which removes the .received
  // file), the third differs again and leaves its own response there.
  auto outcome = runCatalogue("[" + scriptedEntry("T", R"({"a":2})") + "," + scriptedEntry("T", R"({"a":1})") + "," +
                                  scriptedEntry("T", R"({"a":3})") + "]",
                              {"-test-golden"});

  EXPECT_EQ(outcome.exitStatus, 1);
  EXPECT_THAT(testsupport::stripTimestamps(outcome.err),
              ElementsAre("Warning: the id T appears 3 times in cat.json; its files are written by each in turn"));
  // The list is printed after all three tests, when the .received file holds the third response.
  // The first failure therefore names the golden file with a note, and only the last one may name
  // the .received file.
  EXPECT_THAT(failureBlock(consoleLines(outcome)),
              ElementsAre("Falhas:",
                          "  T: Golden file differs: " + testsupport::testarPath("golden_files/T.golden") +
                              " (a later test with the same id rewrites its .received file)",
                          "  T: Golden file differs: " + testsupport::testarPath("golden_files/T.golden.received")));
  EXPECT_EQ(file("golden_files/T.golden.received"), "{\n  \"a\": 3\n}\n");
}

// The two ids count as different tests: both run and succeed, and the warning leaves the exit
// status at 0.
TEST_F(RunTest, IdsThatDifferOnlyInCaseAreWarnedAboutOnEveryPlatform) {
  auto outcome = runCatalogue("[" + scriptedEntry("Caso", "{}") + "," + scriptedEntry("caso", "{}") + "]");
  EXPECT_EQ(outcome.exitStatus, 0);
  EXPECT_THAT(testsupport::stripTimestamps(outcome.err),
              ElementsAre("Warning: the ids Caso and caso differ only in letter case; on Windows they share their "
                          "files"));
  EXPECT_THAT(synthetic(), ElementsAre("ID: Caso, Status: Success, Command: sign", "ID: caso, Status: Success, Command: sign"));
}

TEST_F(GoldenMismatchTest, UpdateRemovesAStaleReceivedFile) {
  // No run has happened yet, so the folder has to be made by hand before the leftover file can be
  // planted.
  fs::create_directories(dir_.path() / "golden_files");
  testsupport::writeTextFile(dir_.path() / "golden_files/T.golden.received", "stale");
  ASSERT_EQ(runCatalogue(catalogueWith("{}"), {"-update"}).exitStatus, 0);
  EXPECT_FALSE(exists("golden_files/T.golden.received"));
}

// With no -update run first there is nothing to compare with. The list names the missing golden
// file, yet the response is still kept beside it, an empty object being written as {} on one line.
TEST_F(GoldenMismatchTest, MissingGoldenFileIsListedWithItsPath) {
  auto outcome = runCatalogue(catalogueWith("{}"), {"-test-golden"});
  EXPECT_THAT(failureBlock(consoleLines(outcome)),
              ElementsAre("Falhas:", "  T: Golden file not found: " + testsupport::testarPath("golden_files/T.golden")));
  EXPECT_EQ(file("golden_files/T.golden.received"), "{}\n");
}

}  // namespace
