// Signers that answer a request twice, however the second answer comes: it
// is found behind the request's ping barrier and fails that test, and every
// later test is judged on its own answer. Where the barrier cannot help (a
// signer that answers pings at once, or none at all), the run still says so.
#include <ostream>
#include <string>
#include <vector>

#include "e2e/background_fixture.h"
#include "e2e/run_fixture.h"

namespace {

using e2e::RunTest;
using testing::Contains;
using testing::ElementsAreArray;
using testing::HasSubstr;

const std::string kUnasked = "Warning: the signer sent messages that no request asked for; see detailed.log";
const std::string kNoPings =
    "Warning: the signer does not answer WebSocket pings; a second answer to a request is found only when it "
    "arrives before the next request";
const std::string kTwice = ", Error: the signer answered with 2 messages, not one";

/// A sign request of type text that carries its id (so that the stand-in's
/// signature names it) and the stand-in script `script`; `fields` go into the
/// entry beside the id.
std::string entry(const std::string& id, const std::string& script = "", const std::string& fields = "") {
  return R"({"id":")" + id + "\"," + fields + R"("messageContent":{"command":"sign","type":"text","n":")" + id +
         R"(","standin":{)" + script + "}}}";
}

/// The extra message that answers a request a second time.
const std::string kSecond = R"("extra":"{\"signature\":\"second\"}")";

TEST_F(RunTest, ASecondAnswerInAWriteOfItsOwnFailsItsTestAndTheNextTestsGetTheirOwn) {
  // Two ordinary socket writes, no delay, no TCP_NODELAY: without the
  // barrier, B passed on T's second answer and C failed with B's error.
  auto outcome = runCatalogue("[" + entry("T", kSecond + R"(,"extraApart":true,"nagle":true)") + "," +
                              entry("B", R"("reply":"{\"error\":\"PIN incorreto\"}")") + "," + entry("C") + "]");
  EXPECT_EQ(outcome.exitStatus, 1);
  EXPECT_THAT(synthetic(), ElementsAreArray({"ID: T, Status: Failure, Command: sign" + kTwice,
                                             std::string("ID: B, Status: Failure, Command: sign, Error: PIN incorreto"),
                                             std::string("ID: C, Status: Success, Command: sign")}));
  EXPECT_THAT(consoleLines(outcome), Contains("ID: T, Status: Failure, Command: sign" + kTwice));
  // Each signed file is its own test's: the first answer's for T.
  EXPECT_THAT(file("arquivos-assinados/T.txt"), HasSubstr("n:T "));
  EXPECT_THAT(file("arquivos-assinados/C.txt"), HasSubstr("n:C "));
  EXPECT_THAT(detailed(), Contains("Discarded unexpected message from the signer after the response for message ID "
                                   R"(T: {"signature":"second"})"));
  EXPECT_THAT(testsupport::stripTimestamps(outcome.err), ElementsAreArray({kUnasked}));
}

struct SignerCase {
  const char* name;
  std::vector<std::string> signerArgs;
  std::string catalogue;
  std::vector<std::string> testarArgs;
  std::vector<std::string> synthetic;
  int exitStatus;
  std::vector<std::string> errors;  // the error output, date and time removed
};

void PrintTo(const SignerCase& c, std::ostream* os) { *os << c.name; }

class SignerBehaviourTest : public RunTest, public testing::WithParamInterface<SignerCase> {};

TEST_P(SignerBehaviourTest, EveryVerdictIsItsOwnTestsAndTheRunSaysWhatWasNotClean) {
  const SignerCase& c = GetParam();
  if (!c.signerArgs.empty()) restartSigner(c.signerArgs);
  auto outcome = runCatalogue(c.catalogue, c.testarArgs);
  EXPECT_THAT(synthetic(), ElementsAreArray(c.synthetic));
  EXPECT_EQ(outcome.exitStatus, c.exitStatus);
  EXPECT_THAT(testsupport::stripTimestamps(outcome.err), ElementsAreArray(c.errors));
}

INSTANTIATE_TEST_SUITE_P(
    Signers, SignerBehaviourTest,
    testing::Values(
        SignerCase{"SecondAnswerInTheSameWrite", {}, "[" + entry("T", kSecond) + "," + entry("NEXT") + "]", {},
                   {"ID: T, Status: Failure, Command: sign" + kTwice, "ID: NEXT, Status: Success, Command: sign"},
                   1, {kUnasked}},
        SignerCase{"SecondAnswer300MsLaterFromASequentialSigner", {},
                   "[" + entry("T", kSecond + R"(,"extraDelayMs":300)") + "," + entry("NEXT") + "]", {},
                   {"ID: T, Status: Failure, Command: sign" + kTwice, "ID: NEXT, Status: Success, Command: sign"},
                   1, {kUnasked}},
        // The barrier's limit: T passes, and the shift is caught one test later.
        SignerCase{"SecondAnswer300MsLaterFromASignerThatAnswersPingsAtOnce", {"--pings", "async"},
                   "[" + entry("T", kSecond + R"(,"extraDelayMs":300)") + "," + entry("NEXT") + "]", {},
                   {"ID: T, Status: Success, Command: sign", "ID: NEXT, Status: Failure, Command: sign" + kTwice},
                   1, {kUnasked}},
        // The barrier's pong has not come by the read deadline: whether the
        // signer sent more for T is unknown, so T cannot pass.
        SignerCase{"SecondAnswerLaterThanTheTimeoutFromASequentialSigner", {},
                   "[" + entry("T", kSecond + R"(,"extraDelayMs":2500)") + "," + entry("NEXT") + "]",
                   {"-timeout", "1"},
                   {"ID: T, Status: Timeout, Command: sign", "ID: NEXT, Status: Success, Command: sign"}, 1, {}},
        SignerCase{"AnInvalidAnswerFollowedLaterByItsRest", {},
                   "[" + entry("T", R"("reply":"oops","extra":"{\"signature\":\"rest\"}","extraDelayMs":300)") +
                       "," + entry("NEXT") + "]",
                   {}, {"ID: T, Status: Failure, Command: sign", "ID: NEXT, Status: Success, Command: sign"}, 1,
                   {kUnasked}},
        SignerCase{"TwoValuesInOneMessage", {},
                   "[" + entry("T", R"("reply":"{\"a\":1} {\"b\":2}")") + "," + entry("NEXT") + "]", {},
                   {"ID: T, Status: Failure, Command: sign", "ID: NEXT, Status: Success, Command: sign"}, 1, {}},
        SignerCase{"AnExpectedFailureAnsweredTwice", {},
                   "[" +
                       entry("T", R"("reply":"{\"error\":\"PIN incorreto\"}",)" + kSecond + R"(,"extraDelayMs":300)",
                             R"("expectedToFail":true,"description":"wrong PIN",)") +
                       "," + entry("NEXT") + "]",
                   {}, {"ID: T, Status: Failure, Command: sign" + kTwice, "ID: NEXT, Status: Success, Command: sign"},
                   1, {kUnasked}},
        SignerCase{"AnExpectedFailureThatGotNoErrorAndASecondAnswerKeepsItsLine", {},
                   "[" + entry("T", kSecond + R"(,"extraDelayMs":300)", R"("expectedToFail":true,"description":"wrong PIN",)") +
                       "," + entry("NEXT") + "]",
                   {},
                   {"ID: T, Status: Failure (Should have failed: wrong PIN), Command: sign",
                    "ID: NEXT, Status: Success, Command: sign"},
                   1, {kUnasked}},
        // Without pings, a second answer that has arrived by the end of the
        // answer is still found; the run goes on, and says once what it lacks.
        SignerCase{"ASignerThatNeverAnswersPings", {"--pings", "drop"},
                   "[" + entry("T", kSecond) + "," + entry("NEXT") + "," + entry("LAST") + "]", {"-timeout", "2"},
                   {"ID: T, Status: Failure, Command: sign" + kTwice, "ID: NEXT, Status: Success, Command: sign",
                    "ID: LAST, Status: Success, Command: sign"},
                   1, {kUnasked, kNoPings}},
        SignerCase{"CleanWithoutPings", {"--pings", "drop"}, "[" + entry("A") + "," + entry("B") + "]",
                   {"-timeout", "1"},
                   {"ID: A, Status: Success, Command: sign", "ID: B, Status: Success, Command: sign"}, 0, {kNoPings}},
        // Every test passed, but the run was not clean.
        SignerCase{"AMessageBeforeTheOpeningPong", {"--greeting", "{\"hello\":true}"},
                   "[" + entry("A") + "," + entry("B") + "]", {},
                   {"ID: A, Status: Success, Command: sign", "ID: B, Status: Success, Command: sign"}, 1, {kUnasked}}),
    [](const testing::TestParamInfo<SignerCase>& info) { return info.param.name; });

TEST_F(RunTest, WhatEachOpeningBringsBeforeItsPongIsDiscardedBeforeTheNextRequest) {
  restartSigner({"--greeting", "hello"});
  auto outcome = runCatalogue("[" + entry("A") + "," + entry("GONE", R"("drop":true)") + "," + entry("AFTER") + "]");
  EXPECT_EQ(outcome.exitStatus, 1);
  const auto details = detailed();
  EXPECT_THAT(details, Contains("Discarded unexpected message from the signer before message ID A: hello"));
  EXPECT_THAT(details, Contains("Reconnected to wss://127.0.0.1:" + portText() + "/signer/ before message ID AFTER"));
  EXPECT_THAT(details, Contains("Discarded unexpected message from the signer before message ID AFTER: hello"));
  EXPECT_THAT(synthetic(), Contains("ID: AFTER, Status: Success, Command: sign"));
}

TEST_F(RunTest, ASignerThatClosesBeforeAnsweringTheOpeningPingEndsTheRunAsAFailedOpening) {
  restartSigner({"--close-at-open"});
  auto outcome = runCatalogue("[" + entry("A") + "]");
  EXPECT_EQ(outcome.exitStatus, 1);
  EXPECT_EQ(e2e::fatalLine(outcome),
            "dial wss://127.0.0.1:" + portText() + "/signer/: the signer closed the connection (close code 1000)");
  EXPECT_FALSE(exists("synthetic.log") && !synthetic().empty());
}

}  // namespace
