// Every text of every kind of verdict, from the verdict's fields: the line,
// the reason, the type and the story.
#include "report/verdict_text.h"

#include <gtest/gtest.h>

#include <string>

#include "verdicts.h"

namespace report {
namespace {

using requests::Verdict;
using Kind = Verdict::Kind;
using report_test::verdict;

// Checks the texts that verdictText and syntheticLine build out of a verdict's fields. Each table
// row starts from report_test::verdict, which sets kind, id and command, and passes the result
// through `with` when more fields matter, so a whole verdict fits in one expression of the table.
// One parameterized test then compares the line, reason, type and story of each row. Two plain
// tests at the end cover the rounding of milliseconds and the cases in which a verdict's
// description is shown.
Verdict with(Verdict v, void (*change)(Verdict&)) {
  // `v` is the function's own copy, so the change never reaches the caller's verdict. As `change`
  // is a plain function pointer, the lambdas in the table must capture nothing; kForged is usable
  // in them because it lives at namespace scope.
  change(v);
  return v;
}

// One row: a verdict and the four texts expected of it. The expected texts are std::string rather
// than const char* because some rows join a literal with kForged at run time.
struct TextCase {
  // Becomes the last part of the generated test's name, so it must be unique in the table and hold
  // letters, digits and underscores only, as googletest requires.
  const char* name;
  Verdict verdict;
  std::string line;
  std::string reason;  // "" for a passed verdict
  std::string type;
  std::string story;   // "" for a passed verdict
};

// Needs no state of its own: it only gives TEST_P and the instantiation below a common parameter
// type.
class VerdictTextTest : public testing::TestWithParam<TextCase> {};

// Calls both entry points on the same verdict, so a change to the wording of the line in one of
// them but not in the other fails here.
TEST_P(VerdictTextTest, AllTextsComeFromTheSameFields) {
  const TextCase& c = GetParam();
  const VerdictText text = verdictText(c.verdict);
  EXPECT_EQ(text.line, c.line);
  // syntheticLine is what writes the one-line log, while text.line comes with the other texts; the
  // two must stay equal character for character.
  EXPECT_EQ(syntheticLine(c.verdict), c.line);
  EXPECT_EQ(text.reason, c.reason);
  EXPECT_EQ(text.type, c.type);
  EXPECT_EQ(text.story, c.story);
  // Holds in both directions: a passed verdict with a reason fails just as a failed one without a
  // reason does. It also ties a row's expected reason to its kind, so a new kind needs passed()
  // and its reason to agree.
  EXPECT_EQ(text.reason.empty(), c.verdict.passed()) << "a failed verdict always says why";
}

const char* const kForged = "PIN\nID: FAKE, Status: Success, Command: sign\x1b[2K\xc2\x9b\xe2\x80\xae";

// The table covers the wording kind by kind. An optional error that is set but empty still prints
// "Error: ", unlike one that is not set. surplusMessages leaves out the judged answer, so 1 reads
// as "2 messages" and 3 as "4 messages". A golden file's name in the line is the id plus
// ".golden", so "sub/T1" gives "sub/T1.golden". The last argument names each test after its row.
INSTANTIATE_TEST_SUITE_P(
    Kinds, VerdictTextTest,
    testing::Values(
        TextCase{"Success", verdict(Kind::kSuccess), "ID: T1, Status: Success, Command: sign", "", "Success", ""},
        TextCase{"SuccessNoCommand", verdict(Kind::kSuccess, "T1", ""), "ID: T1, Status: Success, Command: ", "",
                 "Success", ""},
        TextCase{"Expected", with(verdict(Kind::kExpectedFailure), [](Verdict& v) { v.description = "pin"; }),
                 "ID: T1, Status: Success (Expected Failure: pin), Command: sign", "", "Expected failure", ""},
        TextCase{"ExpectedNoDescription", verdict(Kind::kExpectedFailure),
                 "ID: T1, Status: Success (Expected Failure), Command: sign", "", "Expected failure", ""},
        TextCase{"Updated", verdict(Kind::kGoldenUpdated), "ID: T1, Golden file updated: T1.golden", "",
                 "Golden file updated", ""},
        TextCase{"UpdatedInASubdirectory", verdict(Kind::kGoldenUpdated, "sub/T1"),
                 "ID: sub/T1, Golden file updated: sub/T1.golden", "", "Golden file updated", ""},
        TextCase{"FailureOfTheExchange",
                 with(verdict(Kind::kFailure),
                      [](Verdict& v) {
                        // The cause goes into the reason behind "Failure: ". The synthetic line
                        // shows neither cause nor detail; only an error answered by the signer
                        // gets an "Error:" part there.
                        v.cause = "the signer dropped the connection";
                        // The detail is the longer account and becomes the story unchanged. It
                        // differs from the cause here, so swapping the two fields would show up in
                        // both texts.
                        v.detail = "Error receiving response for message ID T1: read: the signer dropped the connection";
                      }),
                 "ID: T1, Status: Failure, Command: sign", "Failure: the signer dropped the connection", "Failure",
                 "Error receiving response for message ID T1: read: the signer dropped the connection"},
        TextCase{"FailureWithError", with(verdict(Kind::kFailure), [](Verdict& v) { v.error = "map[a:1]"; }),
                 "ID: T1, Status: Failure, Command: sign, Error: map[a:1]", "Failure: error: map[a:1]", "Failure",
                 "The signer answered with error: map[a:1]"},
        TextCase{"ErrorThatIsEmpty", with(verdict(Kind::kFailure), [](Verdict& v) { v.error = ""; }),
                 "ID: T1, Status: Failure, Command: sign, Error: ", "Failure: error: ", "Failure",
                 "The signer answered with error: "},
        // The signer's text cannot add a line, drive the terminal or turn what follows around;
        // the reason and the story keep it as it came (oneLine and the XML writer show them).
        TextCase{"ErrorThatForgesAVerdictLine", with(verdict(Kind::kFailure), [](Verdict& v) { v.error = kForged; }),
                 "ID: T1, Status: Failure, Command: sign, Error: PIN\\nID: FAKE, Status: Success, Command: "
                 "sign\\u001b[2K\\u009b\\u202e",
                 std::string("Failure: error: ") + kForged, "Failure",
                 std::string("The signer answered with error: ") + kForged},
        TextCase{"RequestUnreadable",
                 with(verdict(Kind::kRequestUnreadable, "BAD", ""),
                      [](Verdict& v) {
                        // This kind has its own prefix for the cause, "Request is not valid JSON:
                        // ", yet its type is plain "Failure". The command is empty in this row,
                        // and the line still keeps its "Command: " label with nothing behind it.
                        v.cause = "the request is an array, not a JSON object";
                        // Shorter than the cause on purpose of the comparison: the story must be
                        // this text and not one put together from the cause.
                        v.detail = "Error unmarshalling JSON for message ID BAD: the request is an array";
                      }),
                 "ID: BAD, Status: Failure, Command: ",
                 "Request is not valid JSON: the request is an array, not a JSON object", "Failure",
                 "Error unmarshalling JSON for message ID BAD: the request is an array"},
        TextCase{"Should", with(verdict(Kind::kShouldHaveFailed), [](Verdict& v) { v.description = "pin"; }),
                 "ID: T1, Status: Failure (Should have failed: pin), Command: sign", "Should have failed: pin",
                 "Should have failed",
                 "The signer answered message ID T1 without an error, and the test expected one"},
        TextCase{"ShouldNoDescription", verdict(Kind::kShouldHaveFailed),
                 "ID: T1, Status: Failure (Should have failed), Command: sign", "Should have failed",
                 "Should have failed",
                 "The signer answered message ID T1 without an error, and the test expected one"},
        TextCase{"Timeout",
                 with(verdict(Kind::kTimeout),
                      [](Verdict& v) {
                        // The limit shows in the reason alone, as whole seconds: 30 gives "Timeout
                        // after 30 s". The line says just "Status: Timeout".
                        v.timeLimit = std::chrono::seconds(30);
                        v.detail = "Error receiving response for message ID T1: i/o timeout";
                      }),
                 "ID: T1, Status: Timeout, Command: sign", "Timeout after 30 s", "Timeout",
                 "Error receiving response for message ID T1: i/o timeout"},
        TextCase{"Cancelled", verdict(Kind::kCancelled), "ID: T1, Status: Cancelled, Command: sign", "Cancelled",
                 "Cancelled", "The signer answered message ID T1 with actionCanceled"},
        TextCase{"NotFound",
                 with(verdict(Kind::kGoldenNotFound),
                      [](Verdict& v) {
                        // The reason prints this path in full, while the line names only
                        // "T1.golden", which comes from the id. The two must not be mixed up when
                        // the golden directory changes.
                        v.goldenPath = "golden_files/T1.golden";
                        v.detail = "open golden_files/T1.golden: no such file or directory";
                      }),
                 "ID: T1, Golden file not found: T1.golden", "Golden file not found: golden_files/T1.golden",
                 "Golden file not found", "open golden_files/T1.golden: no such file or directory"},
        TextCase{"Differs",
                 with(verdict(Kind::kGoldenDiffers),
                      [](Verdict& v) {
                        // For a difference the reason adds ".received" to this path, which points
                        // the reader to the file with the answer that came:
                        // "golden_files/T1.golden" becomes "golden_files/T1.golden.received".
                        v.goldenPath = "golden_files/T1.golden";
                        v.detail = "Golden file mismatch for message ID T1: ...";
                      }),
                 "ID: T1, Status: Failure, Command: sign", "Golden file differs: golden_files/T1.golden.received",
                 "Golden file differs", "Golden file mismatch for message ID T1: ..."},
        TextCase{"DiffersWithItsReceivedFileRewrittenLater",
                 with(verdict(Kind::kGoldenDiffers),
                      [](Verdict& v) {
                        v.goldenPath = "golden_files/T1.golden";
                        v.detail = "Golden file mismatch for message ID T1: ...";
                        // With this flag the reason names the golden file itself, without
                        // ".received", and says why: by the time somebody reads the report, the
                        // received file holds the answer of a later test with the same id.
                        v.receivedFileRewritten = true;
                      }),
                 "ID: T1, Status: Failure, Command: sign",
                 "Golden file differs: golden_files/T1.golden (a later test with the same id rewrites its .received "
                 "file)",
                 "Golden file differs", "Golden file mismatch for message ID T1: ..."},
        TextCase{"GoldenNotWritten",
                 with(verdict(Kind::kGoldenNotWritten),
                      [](Verdict& v) {
                        v.goldenPath = "golden_files/T1.golden";
                        // Both fields hold the same sentence. The reason is the cause with no
                        // "Failure: " in front, unlike kFailure, since the sentence already says
                        // that it is an error.
                        v.cause = v.detail = "Error creating golden file golden_files/T1.golden: permission denied";
                      }),
                 "ID: T1, Status: Failure, Command: sign",
                 "Error creating golden file golden_files/T1.golden: permission denied", "Failure",
                 "Error creating golden file golden_files/T1.golden: permission denied"},
        TextCase{"AnsweredTwice", with(verdict(Kind::kMoreThanOneAnswer), [](Verdict& v) { v.surplusMessages = 1; }),
                 "ID: T1, Status: Failure, Command: sign, Error: the signer answered with 2 messages, not one",
                 "the signer answered with 2 messages, not one", "More than one answer",
                 "The signer answered message ID T1 with 2 messages: the first was judged, and the others were "
                 "discarded (see the detailed log)"},
        TextCase{"AnsweredFourTimes",
                 with(verdict(Kind::kMoreThanOneAnswer), [](Verdict& v) { v.surplusMessages = 3; }),
                 "ID: T1, Status: Failure, Command: sign, Error: the signer answered with 4 messages, not one",
                 "the signer answered with 4 messages, not one", "More than one answer",
                 "The signer answered message ID T1 with 4 messages: the first was judged, and the others were "
                 "discarded (see the detailed log)"},
        TextCase{"SignatureNotVerified",
                 with(verdict(Kind::kSignatureNotVerified),
                      [](Verdict& v) { v.signatureFailures = {{"out/T1.pdf", "content", "the file changed after signing"}}; }),
                 "ID: T1, Status: Failure, Command: sign, Signature not verified: out/T1.pdf: the content check "
                 "failed: the file changed after signing",
                 "Signature not verified: out/T1.pdf: the content check failed: the file changed after signing",
                 "Signature not verified",
                 "Signed outputs of message ID T1 failed verification:\nout/T1.pdf: the content check failed: the "
                 "file changed after signing"},
        // The first failure in short, every one in the story; a forged line stays on one line.
        TextCase{"SignaturesNotVerified",
                 with(verdict(Kind::kSignatureNotVerified),
                      [](Verdict& v) {
                        // Two failures, each with a file, a check and a message. The line and the
                        // reason show the first and count the rest, 2 - 1 = 1, as "(and 1 more)".
                        // The story gives each failure a line of its own. kForged sits in the
                        // second one, so it appears in the story only, where it stays unescaped.
                        v.signatureFailures = {{"T1-0.xml", "coverage", "only #part"}, {"T1-1.xml", "certificate", kForged}};
                      }),
                 "ID: T1, Status: Failure, Command: sign, Signature not verified: T1-0.xml: the coverage check failed: "
                 "only #part (and 1 more)",
                 "Signature not verified: T1-0.xml: the coverage check failed: only #part (and 1 more)",
                 "Signature not verified",
                 std::string("Signed outputs of message ID T1 failed verification:\nT1-0.xml: the coverage check "
                             "failed: only #part\nT1-1.xml: the certificate check failed: ") + kForged},
        TextCase{"ExpectedCancellation",
                 with(verdict(Kind::kExpectedCancellation), [](Verdict& v) { v.description = "user cancels"; }),
                 "ID: T1, Status: Success (Expected Cancellation: user cancels), Command: sign", "",
                 "Expected cancellation", ""},
        TextCase{"ExpectedCancellationNoDescription", verdict(Kind::kExpectedCancellation),
                 "ID: T1, Status: Success (Expected Cancellation), Command: sign", "", "Expected cancellation", ""},
        TextCase{"ExpectationNotMet",
                 with(verdict(Kind::kExpectationNotMet),
                      [](Verdict& v) {
                        // The three parts are what was looked at, what was expected and what came.
                        // Both sides arrive already worded and quoted, and the text only joins
                        // them as "error: expected ..., came ...". With a single entry the story
                        // says "an expectation" instead of a number.
                        v.unmetExpectations = {{"error", "a text matching /PIN incorreto/", "\"Erro interno\""}};
                      }),
                 "ID: T1, Status: Failure (Expectation not met: error: expected a text matching /PIN incorreto/, "
                 "came \"Erro interno\"), Command: sign",
                 "Expectation not met: error: expected a text matching /PIN incorreto/, came \"Erro interno\"",
                 "Expectation not met",
                 "The answer to message ID T1 did not meet an expectation:\n"
                 "  error: expected a text matching /PIN incorreto/, came \"Erro interno\""},
        // What came is the signer's: escaped in the line like an error text.
        TextCase{"SeveralExpectationsNotMet",
                 with(verdict(Kind::kExpectationNotMet),
                      [](Verdict& v) {
                        // The raw newline in what came must turn into \n in the line, which has to
                        // stay a single line, but it is kept as it is in the reason and the story.
                        // Three entries give "(and 2 more)" in the short texts and "3
                        // expectations" in the story.
                        v.unmetExpectations = {{"status", "\"ok\"", "\"a\nb\""},
                                               {"listOfSignatures", "a count of 3", "a count of 2"},
                                               {"x.1.y", "a value", "nothing"}};
                      }),
                 "ID: T1, Status: Failure (Expectation not met: status: expected \"ok\", came \"a\\nb\" (and 2 "
                 "more)), Command: sign",
                 "Expectation not met: status: expected \"ok\", came \"a\nb\" (and 2 more)", "Expectation not met",
                 "The answer to message ID T1 did not meet 3 expectations:\n  status: expected \"ok\", came "
                 "\"a\nb\"\n  listOfSignatures: expected a count of 3, came a count of 2\n"
                 "  x.1.y: expected a value, came nothing"},
        // A verdict that failed otherwise tells its unmet expectations in its story.
        TextCase{"FailureWithUnmetExpectations",
                 with(verdict(Kind::kFailure),
                      [](Verdict& v) {
                        // The error decides the line and the reason, which say nothing of
                        // expectations. In the story it comes first, and the unmet expectation
                        // follows on new lines.
                        v.error = "Erro interno";
                        v.unmetExpectations = {{"error", "\"PIN\"", "\"Erro interno\""}};
                      }),
                 "ID: T1, Status: Failure, Command: sign, Error: Erro interno", "Failure: error: Erro interno",
                 "Failure",
                 "The signer answered with error: Erro interno\nThe answer to message ID T1 did not meet an "
                 "expectation:\n  error: expected \"PIN\", came \"Erro interno\""},
        TextCase{"TooSlow",
                 with(verdict(Kind::kTooSlow),
                      [](Verdict& v) {
                        // The limit is printed through the same wording as the time taken, so both
                        // get a thousands mark: 1000 becomes "1,000 ms".
                        v.maxMs = std::chrono::milliseconds(1000);
                        // 1,233,400 microseconds are 1,233.4 ms, shown as 1,234 because times are
                        // rounded up. Cutting the fraction off would give 1,233.
                        v.answerTook = std::chrono::microseconds(1233400);
                      }),
                 "ID: T1, Status: Failure (Too slow: took 1,234 ms, limit 1,000 ms), Command: sign",
                 "Too slow: took 1,234 ms, limit 1,000 ms", "Too slow",
                 "The signer answered message ID T1 in 1,234 ms; its limit is 1,000 ms"}),
    [](const testing::TestParamInfo<TextCase>& info) { return info.param.name; });

// Rounding up keeps a time just over a limit from looking equal to it: 1.0001 s is 1,000.1 ms and
// prints as "1,001 ms", not as "1,000 ms".
TEST(VerdictTextTest, MillisecondsAreWholeRoundedUpWithThousandsMarked) {
  // 0.0004 s is 0.4 ms and gives 1, while exactly 0 stays 0. The values 0.999 and 1234.567 are
  // whole milliseconds that a double cannot hold exactly, so a tiny excess from the multiplication
  // must not push them up to 1,000 or 1,234,568. A negative duration prints as "0 ms".
  const std::pair<double, const char*> cases[] = {
      {0, "0 ms"},          {0.0004, "1 ms"},       {0.999, "999 ms"},        {1.0, "1,000 ms"},
      {1.0001, "1,001 ms"}, {12.3456, "12,346 ms"}, {1234.567, "1,234,567 ms"}, {-1, "0 ms"},
  };
  for (const auto& [seconds, text] : cases) {
    // The seconds are added to the message because the loop has no trace of its own to tell which
    // pair failed.
    EXPECT_EQ(millisecondsText(std::chrono::duration<double>(seconds)), text) << seconds;
  }
}

// Four verdicts for the rule behind the description field: it is filled for a failed verdict that
// has a description, unless the reason contains that description.
TEST(VerdictTextTest, AFailedTestShowsItsDescriptionUnlessItsReasonSaysIt) {
  // A timeout's reason gives only the time limit, so without this field a reader of the report
  // would not learn what the test was about.
  Verdict failed = verdict(Kind::kTimeout);
  failed.description = "wrong PIN is refused";
  EXPECT_EQ(verdictText(failed).description, "wrong PIN is refused");
  // The reason of this kind reads "Should have failed: " plus the description, so showing the
  // field as well would print it twice.
  Verdict should = verdict(Kind::kShouldHaveFailed);
  should.description = "wrong PIN is refused";
  EXPECT_EQ(verdictText(should).description, "") << "its reason says it already";
  // An expected failure is a passed verdict, and its description is already part of the synthetic
  // line.
  Verdict passed = verdict(Kind::kExpectedFailure);
  passed.description = "wrong PIN is refused";
  EXPECT_EQ(verdictText(passed).description, "");
  // A failed verdict that was given no description yields an empty text, not a placeholder.
  EXPECT_EQ(verdictText(verdict(Kind::kFailure)).description, "");
}

}  // namespace
}  // namespace report
