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

Verdict with(Verdict v, void (*change)(Verdict&)) {
  change(v);
  return v;
}

struct TextCase {
  const char* name;
  Verdict verdict;
  std::string line;
  std::string reason;  // "" for a passed verdict
  std::string type;
  std::string story;   // "" for a passed verdict
};

class VerdictTextTest : public testing::TestWithParam<TextCase> {};

TEST_P(VerdictTextTest, AllTextsComeFromTheSameFields) {
  const TextCase& c = GetParam();
  const VerdictText text = verdictText(c.verdict);
  EXPECT_EQ(text.line, c.line);
  EXPECT_EQ(syntheticLine(c.verdict), c.line);
  EXPECT_EQ(text.reason, c.reason);
  EXPECT_EQ(text.type, c.type);
  EXPECT_EQ(text.story, c.story);
  EXPECT_EQ(text.reason.empty(), c.verdict.passed()) << "a failed verdict always says why";
}

const char* const kForged = "PIN\nID: FAKE, Status: Success, Command: sign\x1b[2K\xc2\x9b\xe2\x80\xae";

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
                        v.cause = "the signer dropped the connection";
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
                        v.cause = "the request is an array, not a JSON object";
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
                        v.goldenPath = "golden_files/T1.golden";
                        v.detail = "open golden_files/T1.golden: no such file or directory";
                      }),
                 "ID: T1, Golden file not found: T1.golden", "Golden file not found: golden_files/T1.golden",
                 "Golden file not found", "open golden_files/T1.golden: no such file or directory"},
        TextCase{"Differs",
                 with(verdict(Kind::kGoldenDiffers),
                      [](Verdict& v) {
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
                        v.signatureFailures = {{"T1-0.xml", "coverage", "only #part"}, {"T1-1.xml", "certificate", kForged}};
                      }),
                 "ID: T1, Status: Failure, Command: sign, Signature not verified: T1-0.xml: the coverage check failed: "
                 "only #part (and 1 more)",
                 "Signature not verified: T1-0.xml: the coverage check failed: only #part (and 1 more)",
                 "Signature not verified",
                 std::string("Signed outputs of message ID T1 failed verification:\nT1-0.xml: the coverage check "
                             "failed: only #part\nT1-1.xml: the certificate check failed: ") + kForged}),
    [](const testing::TestParamInfo<TextCase>& info) { return info.param.name; });

}  // namespace
}  // namespace report
