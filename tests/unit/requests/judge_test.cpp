// Deciding a verdict from plain values: every way an exchange ends, every
// golden-step outcome, the expectation, and the messages the signer sent for
// a request after its answer.
#include "requests/judge.h"
#include "requests/expectations.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace requests {
namespace {

using Kind = Verdict::Kind;
using Ending = ExchangeOutcome::Ending;
using golden::GoldenOutcome;
using Golden = GoldenOutcome::Result;

/// What a golden step did, with its path and problem.
GoldenOutcome goldenStep(Golden result, std::string path, std::string problem) {
  GoldenOutcome outcome;
  outcome.result = result;
  outcome.path = std::move(path);
  outcome.problem = std::move(problem);
  return outcome;
}

// One exchange and the verdict kind it must lead to. An unset golden means that no golden step
// took place; surplus counts the messages beyond the first answer.
struct JudgeCase {
  const char* name;
  Ending ending;
  std::optional<std::string> error;  // the answer's error rendering
  bool expectedToFail;
  std::optional<Golden> golden;
  int surplus;
  Kind kind;
};

class JudgeTest : public testing::TestWithParam<JudgeCase> {};

TEST_P(JudgeTest, DecidesTheKind) {
  const JudgeCase& c = GetParam();
  ExchangeInput test;
  test.messageID = "T1";
  test.expectedToFail = c.expectedToFail;
  test.description = "pin";
  ExchangeOutcome exchange;
  exchange.ending = c.ending;
  exchange.command = "sign";
  exchange.error = c.error;
  // These two values are the same in each case, because they must reach the verdict unchanged
  // whatever kind it gets.
  exchange.unaskedMessages = 3;
  exchange.withoutBarrier = true;
  exchange.surplusMessages = c.surplus;
  std::optional<GoldenOutcome> golden;
  // Path and problem are fixed texts here, as the kind must not depend on them. Which verdict
  // fields they end up in is checked in EachKindCarriesTheFactsItsTextsNeed.
  if (c.golden) golden = goldenStep(*c.golden, "g/T1.golden", "problem");

  const Verdict verdict = judge(test, exchange, golden);
  EXPECT_EQ(verdict.kind, c.kind);
  EXPECT_EQ(verdict.id, "T1");
  EXPECT_EQ(verdict.command, "sign");
  EXPECT_EQ(verdict.surplusMessages, c.surplus);
  EXPECT_EQ(verdict.unaskedMessages, 3);
  EXPECT_TRUE(verdict.withoutBarrier);
  // Several cases put "PIN" on the exchange and still need a verdict without an error, such as
  // ExpectedFailure and Matches. A failure that comes from Ending::kFailed has no error to carry.
  EXPECT_EQ(verdict.error.has_value(), c.kind == Kind::kFailure && c.error.has_value())
      << "only a failure on an error key carries the signer's error";
}

// Pairs of cases show what decides. The unexpected error "PIN" gives kFailure in ErrorKey, but
// kSuccess in Matches, where the golden step takes over. Cancelled is given a golden step that
// updated its file and stays kCancelled, because the ending comes first. Surplus messages come
// last: with 2 of them kUpdated turns into kMoreThanOneAnswer, while kDiffers, which has failed
// already, stays kGoldenDiffers with 1.
INSTANTIATE_TEST_SUITE_P(
    Verdicts, JudgeTest,
    testing::Values(
        // The default verdict: the error key against the expectation.
        JudgeCase{"Success", Ending::kAnswered, std::nullopt, false, std::nullopt, 0, Kind::kSuccess},
        JudgeCase{"ErrorKey", Ending::kAnswered, "PIN", false, std::nullopt, 0, Kind::kFailure},
        JudgeCase{"ExpectedFailure", Ending::kAnswered, "PIN", true, std::nullopt, 0, Kind::kExpectedFailure},
        JudgeCase{"ShouldHaveFailed", Ending::kAnswered, std::nullopt, true, std::nullopt, 0,
                  Kind::kShouldHaveFailed},
        // Golden modes: the golden step decides; the error key and the expectation do not count.
        JudgeCase{"Updated", Ending::kAnswered, "PIN", true, Golden::kUpdated, 0, Kind::kGoldenUpdated},
        JudgeCase{"NotWritten", Ending::kAnswered, std::nullopt, false, Golden::kNotWritten, 0,
                  Kind::kGoldenNotWritten},
        JudgeCase{"Matches", Ending::kAnswered, "PIN", false, Golden::kMatches, 0, Kind::kSuccess},
        JudgeCase{"NotFound", Ending::kAnswered, std::nullopt, false, Golden::kNotFound, 0, Kind::kGoldenNotFound},
        JudgeCase{"Differs", Ending::kAnswered, std::nullopt, false, Golden::kDiffers, 0, Kind::kGoldenDiffers},
        // No answer: the ending decides, whatever the mode.
        JudgeCase{"Cancelled", Ending::kCancelled, std::nullopt, true, Golden::kUpdated, 0, Kind::kCancelled},
        JudgeCase{"TimedOut", Ending::kTimedOut, std::nullopt, false, std::nullopt, 0, Kind::kTimeout},
        JudgeCase{"Failed", Ending::kFailed, std::nullopt, false, std::nullopt, 0, Kind::kFailure},
        JudgeCase{"RequestUnreadable", Ending::kRequestUnreadable, std::nullopt, false, std::nullopt, 0,
                  Kind::kRequestUnreadable},
        // More messages than one answer: every verdict that would pass fails...
        JudgeCase{"SuccessAnsweredTwice", Ending::kAnswered, std::nullopt, false, std::nullopt, 1,
                  Kind::kMoreThanOneAnswer},
        JudgeCase{"ExpectedFailureAnsweredTwice", Ending::kAnswered, "PIN", true, std::nullopt, 1,
                  Kind::kMoreThanOneAnswer},
        JudgeCase{"UpdatedAnsweredThrice", Ending::kAnswered, std::nullopt, false, Golden::kUpdated, 2,
                  Kind::kMoreThanOneAnswer},
        JudgeCase{"MatchesAnsweredTwice", Ending::kAnswered, std::nullopt, false, Golden::kMatches, 1,
                  Kind::kMoreThanOneAnswer},
        // ...and one that failed keeps its kind.
        JudgeCase{"ErrorKeyAnsweredTwice", Ending::kAnswered, "PIN", false, std::nullopt, 1, Kind::kFailure},
        JudgeCase{"ShouldHaveFailedAnsweredTwice", Ending::kAnswered, std::nullopt, true, std::nullopt, 1,
                  Kind::kShouldHaveFailed},
        JudgeCase{"DiffersAnsweredTwice", Ending::kAnswered, std::nullopt, false, Golden::kDiffers, 1,
                  Kind::kGoldenDiffers},
        JudgeCase{"CancelledAnsweredTwice", Ending::kCancelled, std::nullopt, false, std::nullopt, 1,
                  Kind::kCancelled},
        JudgeCase{"UnreadableThenItsRest", Ending::kFailed, std::nullopt, false, std::nullopt, 1, Kind::kFailure}),
    [](const testing::TestParamInfo<JudgeCase>& info) { return info.param.name; });

TEST(JudgeRestUnknownTest, AnAnswerWhoseRestDidNotComeInTimeCannotPass) {
  // The barrier's pong (or a message still arriving) was not in by the read
  // deadline: a verdict that would pass becomes a timeout; one that failed
  // keeps its kind, and more messages still say so.
  struct Case {
    const char* name;
    std::optional<std::string> error;
    bool expectedToFail;
    std::optional<Golden> golden;
    int surplus;
    Kind kind;
  };
  // The last case fixes the order of two reasons: with one surplus message and the rest unknown,
  // the verdict is kMoreThanOneAnswer and not kTimeout.
  const std::vector<Case> cases = {
      {"success", std::nullopt, false, std::nullopt, 0, Kind::kTimeout},
      {"expected failure", "PIN", true, std::nullopt, 0, Kind::kTimeout},
      {"golden match", std::nullopt, false, Golden::kMatches, 0, Kind::kTimeout},
      {"golden updated", std::nullopt, false, Golden::kUpdated, 0, Kind::kTimeout},
      {"error key", "PIN", false, std::nullopt, 0, Kind::kFailure},
      {"golden differs", std::nullopt, false, Golden::kDiffers, 0, Kind::kGoldenDiffers},
      {"answered twice", std::nullopt, false, std::nullopt, 1, Kind::kMoreThanOneAnswer},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ExchangeInput test;
    test.messageID = "T1";
    test.expectedToFail = c.expectedToFail;
    ExchangeOutcome exchange;
    exchange.ending = Ending::kAnswered;
    exchange.error = c.error;
    // The ending stays kAnswered: the answer itself has arrived, and what remains open is whether
    // more would have followed it.
    exchange.restUnknown = true;
    exchange.restDetail = "Error receiving unexpected message after the response for message ID T1: timeout";
    exchange.timeLimit = std::chrono::seconds(4);
    exchange.surplusMessages = c.surplus;
    std::optional<GoldenOutcome> golden;
    if (c.golden) golden = goldenStep(*c.golden, "g/T1.golden", "problem");
    const Verdict verdict = judge(test, exchange, golden);
    EXPECT_EQ(verdict.kind, c.kind);
    // A timeout made from an answer takes its detail from restDetail and has to name the read
    // limit, here 4 seconds, like an exchange that ended in a timeout.
    if (c.kind == Kind::kTimeout) {
      EXPECT_EQ(verdict.timeLimit, std::chrono::seconds(4));
      EXPECT_EQ(verdict.detail, exchange.restDetail);
    }
  }
}

TEST(JudgeSignaturesTest, AFailedSignatureFailsOnlyAVerdictThatWouldPass) {
  // Has the fields of JudgeCase without the ending, since each exchange in this test is answered.
  struct Case {
    const char* name;
    std::optional<std::string> error;
    bool expectedToFail;
    std::optional<Golden> golden;
    int surplus;
    Kind kind;
  };
  // The last case has a surplus message as well and still gives kSignatureNotVerified, so the
  // signatures are considered before the number of answers.
  const std::vector<Case> cases = {
      {"success", std::nullopt, false, std::nullopt, 0, Kind::kSignatureNotVerified},
      {"expected failure", "PIN", true, std::nullopt, 0, Kind::kSignatureNotVerified},
      {"golden match", std::nullopt, false, Golden::kMatches, 0, Kind::kSignatureNotVerified},
      {"golden updated", std::nullopt, false, Golden::kUpdated, 0, Kind::kSignatureNotVerified},
      {"error key", "PIN", false, std::nullopt, 0, Kind::kFailure},
      {"golden differs", std::nullopt, false, Golden::kDiffers, 0, Kind::kGoldenDiffers},
      {"answered twice", std::nullopt, false, std::nullopt, 1, Kind::kSignatureNotVerified},
  };
  // The same failure is put on each exchange, so a difference between the verdicts comes from the
  // other facts of the case.
  const std::vector<SignatureFailure> failures = {{"out/T1.pdf", "content", "the file changed after signing"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ExchangeInput test;
    test.messageID = "T1";
    test.expectedToFail = c.expectedToFail;
    ExchangeOutcome exchange;
    exchange.ending = Ending::kAnswered;
    exchange.error = c.error;
    exchange.surplusMessages = c.surplus;
    exchange.signatureFailures = failures;
    std::optional<GoldenOutcome> golden;
    if (c.golden) golden = goldenStep(*c.golden, "g/T1.golden", "problem");
    const Verdict verdict = judge(test, exchange, golden);
    EXPECT_EQ(verdict.kind, c.kind);
    // A verdict that failed for another reason must leave the list empty although the exchange has
    // a failure; otherwise a report could blame the signature for a golden mismatch.
    EXPECT_EQ(verdict.signatureFailures.empty(), c.kind != Kind::kSignatureNotVerified);
    if (c.kind == Kind::kSignatureNotVerified) {
      EXPECT_EQ(verdict.signatureFailures, failures);
    }
  }
}

TEST(JudgeFieldsTest, EachKindCarriesTheFactsItsTextsNeed) {
  ExchangeInput test;
  test.messageID = "T1";
  test.description = "d";
  ExchangeOutcome failed;
  failed.ending = Ending::kFailed;
  failed.cause = "the signer dropped the connection";
  failed.detail = "Error receiving response for message ID T1: ...";
  // An exchange that failed has no answer to record or compare, so there is no golden step to pass
  // in.
  Verdict verdict = judge(test, failed, std::nullopt);
  EXPECT_EQ(verdict.cause, failed.cause);
  EXPECT_EQ(verdict.detail, failed.detail);
  EXPECT_EQ(verdict.description, "d");

  ExchangeOutcome timedOut;
  timedOut.ending = Ending::kTimedOut;
  timedOut.timeLimit = std::chrono::seconds(7);
  EXPECT_EQ(judge(test, timedOut, std::nullopt).timeLimit, std::chrono::seconds(7));

  ExchangeOutcome answered;
  answered.ending = Ending::kAnswered;
  answered.error = "map[code:1]";
  // The test does not expect a failure, so this error gives kFailure, the kind that carries the
  // error's text.
  EXPECT_EQ(judge(test, answered, std::nullopt).error, "map[code:1]");

  const GoldenOutcome notWritten =
      goldenStep(Golden::kNotWritten, "g/T1.golden", "Error creating golden file g/T1.golden: denied");
  // The exchange still has its error, yet the golden step decides. Its problem text goes to the
  // verdict's cause when the file could not be written, and to its detail when the file differs.
  verdict = judge(test, answered, notWritten);
  EXPECT_EQ(verdict.goldenPath, "g/T1.golden");
  EXPECT_EQ(verdict.cause, notWritten.problem);
  const GoldenOutcome differs = goldenStep(Golden::kDiffers, "g/T1.golden", "Golden file mismatch ...");
  verdict = judge(test, answered, differs);
  EXPECT_EQ(verdict.goldenPath, "g/T1.golden");
  EXPECT_EQ(verdict.detail, differs.problem);
  // filesRewrittenLater was not set on this test, so a mismatch must not say that the .received
  // file was rewritten.
  EXPECT_FALSE(verdict.receivedFileRewritten);
}

TEST(JudgeFieldsTest, WhatTheRunKnowsOfATestIsJudgedWithIt) {
  // A later test with the same id rewrites the ".received" file: a mismatch
  // says so; nothing else is touched by it.
  ExchangeInput test;
  test.messageID = "T1";
  // Known to the run and not to the exchange, so it comes in with the test's input; judge combines
  // it with the golden outcome.
  test.filesRewrittenLater = true;
  ExchangeOutcome answered;
  answered.ending = Ending::kAnswered;
  answered.unwrittenSignedFiles = 2;
  answered.elapsed = std::chrono::milliseconds(1500);
  const Verdict differs = judge(test, answered, goldenStep(Golden::kDiffers, "g/T1.golden", "mismatch"));
  EXPECT_EQ(differs.kind, Kind::kGoldenDiffers);
  EXPECT_TRUE(differs.receivedFileRewritten);
  EXPECT_EQ(differs.unwrittenSignedFiles, 2);
  // The verdict counts elapsed time in seconds as a floating-point number, so 1500 ms become 1.5.
  EXPECT_DOUBLE_EQ(differs.elapsed.count(), 1.5);
  // The flag is still set for these calls. An outcome other than a mismatch must not mention a
  // rewritten .received file, and neither must a verdict without a golden step.
  for (Golden other : {Golden::kMatches, Golden::kNotFound, Golden::kUpdated}) {
    EXPECT_FALSE(judge(test, answered, goldenStep(other, "g/T1.golden", "p")).receivedFileRewritten);
  }
  EXPECT_FALSE(judge(test, answered, std::nullopt).receivedFileRewritten);
}

/// An entry's expectations that its answer be cancelled (`cancel`), each
/// other path only named: judge reads the unmet ones from the exchange.
Expectations expectations(bool cancel) {
  // The entry for the error path is always there and comes first; the one for a cancellation is
  // added behind it, which makes a list of one or two.
  Expectations expect(1);
  expect[0].path = {"error", {json::PathSegment{false, "error"}}};
  expect[0].kind = Expectation::Kind::kMatches;
  if (cancel) {
    Expectation cancelled;
    cancelled.path = {"actionCanceled", {json::PathSegment{false, "actionCanceled"}}};
    // Expecting the value true at actionCanceled is what makes a cancellation the wanted outcome.
    // Without this entry, Ending::kCancelled gives kCancelled, which is a failure.
    cancelled.value = true;
    expect.push_back(cancelled);
  }
  return expect;
}

// The two expectations are independent: expectedToFail sets the flag of the test, while
// expectsCancel adds the actionCanceled entry to its list. An unmet expectation is set by hand in
// unmet and not worked out from error.
struct ExpectCase {
  const char* name;
  Ending ending;
  std::optional<std::string> error;  // the answer's error rendering
  bool expectedToFail;
  bool expectsCancel;
  bool unmet;                       // an expectation was not met
  std::optional<Golden> golden;
  int tookMs;                       // the answer's time
  int maxMs;                        // the test's limit (0: none)
  int surplus;
  Kind kind;
};

class JudgeExpectTest : public testing::TestWithParam<ExpectCase> {};

TEST_P(JudgeExpectTest, ExpectationsAndTimeDecideWithTheDefaultRules) {
  const ExpectCase& c = GetParam();
  const Expectations expect = expectations(c.expectsCancel);
  ExchangeInput test;
  test.messageID = "T1";
  test.expectedToFail = c.expectedToFail;
  // The input holds a pointer to the list, so the list has to live until judge has returned.
  test.expect = &expect;
  test.maxMs = std::chrono::milliseconds(c.maxMs);
  ExchangeOutcome exchange;
  exchange.ending = c.ending;
  exchange.error = c.error;
  exchange.surplusMessages = c.surplus;
  exchange.answerTook = std::chrono::milliseconds(c.tookMs);
  const UnmetExpectation unmet{"error", "a text matching /PIN incorreto/", "\"Erro interno\""};
  // The texts of the unmet expectation do not influence the kind; they are there to show that the
  // entry reaches the verdict unchanged.
  if (c.unmet) exchange.unmetExpectations = {unmet};
  std::optional<GoldenOutcome> golden;
  if (c.golden) golden = goldenStep(*c.golden, "g/T1.golden", "problem");

  const Verdict verdict = judge(test, exchange, golden);
  EXPECT_EQ(verdict.kind, c.kind);
  // Expectations count for an answer, and for a cancellation if the test expects one.
  // CancelledNotExpected has an unmet expectation on its exchange, but its ending is a plain
  // cancellation, so the verdict's list must be empty.
  const bool checked = c.ending == Ending::kAnswered || (c.ending == Ending::kCancelled && c.expectsCancel);
  EXPECT_EQ(verdict.unmetExpectations, c.unmet && checked ? std::vector<UnmetExpectation>{unmet}
                                                          : std::vector<UnmetExpectation>{})
      << "the unmet expectations of an answer go with its verdict, whatever decided it";
  // The limit stays in milliseconds while the time taken is counted in seconds: the case Slow has
  // a maxMs of 1000 and an answerTook of 1.234.
  if (c.kind == Kind::kTooSlow) {
    EXPECT_EQ(verdict.maxMs, std::chrono::milliseconds(c.maxMs));
    EXPECT_DOUBLE_EQ(verdict.answerTook.count(), c.tookMs / 1000.0);
  }
}

// Where several reasons apply, the cases fix which one wins. SlowAndUnmet takes 2000 ms with a
// limit of 1000 and has an unmet expectation, and gets kExpectationNotMet. SlowAndAnsweredTwice
// has the same times and one surplus message, and gets kTooSlow. A verdict that has failed by the
// default rules or the golden step keeps its kind, as in GoldenDiffersExpectationUnmet. An
// expected cancellation also counts when the test is expected to fail. The time check is strict:
// 1000 ms with a limit of 1000 still pass.
INSTANTIATE_TEST_SUITE_P(
    Expectations, JudgeExpectTest,
    testing::Values(
        // "PIN incorreto" expected: its own error passes, another error fails on the expectation.
        ExpectCase{"ItsOwnError", Ending::kAnswered, "PIN incorreto", true, false, false, std::nullopt, 5, 0, 0,
                   Kind::kExpectedFailure},
        ExpectCase{"AnotherError", Ending::kAnswered, "Erro interno", true, false, true, std::nullopt, 5, 0, 0,
                   Kind::kExpectationNotMet},
        // The default rules still hold: an error not expected, or none when one was, fails as it did.
        ExpectCase{"ErrorNotExpected", Ending::kAnswered, "Erro interno", false, false, true, std::nullopt, 5, 0, 0,
                   Kind::kFailure},
        ExpectCase{"NoErrorAtAll", Ending::kAnswered, std::nullopt, true, false, true, std::nullopt, 5, 0, 0,
                   Kind::kShouldHaveFailed},
        // A cancellation expected is the outcome the test wants.
        ExpectCase{"ExpectedCancellation", Ending::kCancelled, std::nullopt, false, true, false, std::nullopt, 5, 0,
                   0, Kind::kExpectedCancellation},
        ExpectCase{"ExpectedCancellationOfAnExpectedFailure", Ending::kCancelled, std::nullopt, true, true, false,
                   std::nullopt, 5, 0, 0, Kind::kExpectedCancellation},
        ExpectCase{"CancelledWithAnotherExpectationUnmet", Ending::kCancelled, std::nullopt, false, true, true,
                   std::nullopt, 5, 0, 0, Kind::kExpectationNotMet},
        ExpectCase{"CancelledNotExpected", Ending::kCancelled, std::nullopt, false, false, true, std::nullopt, 5, 0, 0,
                   Kind::kCancelled},
        ExpectCase{"CancellationExpectedButAnswered", Ending::kAnswered, std::nullopt, false, true, true, std::nullopt,
                   5, 0, 0, Kind::kExpectationNotMet},
        ExpectCase{"ExpectedCancellationAnsweredTwice", Ending::kCancelled, std::nullopt, false, true, false,
                   std::nullopt, 5, 0, 1, Kind::kMoreThanOneAnswer},
        // Golden modes: the golden step and the expectations must both hold.
        ExpectCase{"GoldenMatchesExpectationUnmet", Ending::kAnswered, std::nullopt, false, false, true,
                   Golden::kMatches, 5, 0, 0, Kind::kExpectationNotMet},
        ExpectCase{"GoldenUpdatedExpectationUnmet", Ending::kAnswered, std::nullopt, false, false, true,
                   Golden::kUpdated, 5, 0, 0, Kind::kExpectationNotMet},
        ExpectCase{"GoldenDiffersExpectationUnmet", Ending::kAnswered, std::nullopt, false, false, true,
                   Golden::kDiffers, 5, 0, 0, Kind::kGoldenDiffers},
        ExpectCase{"GoldenMatchesExpectationsMet", Ending::kAnswered, std::nullopt, false, false, false,
                   Golden::kMatches, 5, 0, 0, Kind::kSuccess},
        // maxMs: an answer slower than the limit fails; as fast passes; no limit, no check.
        ExpectCase{"Slow", Ending::kAnswered, std::nullopt, false, false, false, std::nullopt, 1234, 1000, 0,
                   Kind::kTooSlow},
        ExpectCase{"AtTheLimit", Ending::kAnswered, std::nullopt, false, false, false, std::nullopt, 1000, 1000, 0,
                   Kind::kSuccess},
        ExpectCase{"NoLimit", Ending::kAnswered, std::nullopt, false, false, false, std::nullopt, 99999, 0, 0,
                   Kind::kSuccess},
        ExpectCase{"SlowExpectedFailure", Ending::kAnswered, "PIN", true, false, false, std::nullopt, 2000, 1000, 0,
                   Kind::kTooSlow},
        ExpectCase{"SlowExpectedCancellation", Ending::kCancelled, std::nullopt, false, true, false, std::nullopt,
                   2000, 1000, 0, Kind::kTooSlow},
        ExpectCase{"SlowAndUnmet", Ending::kAnswered, std::nullopt, false, false, true, std::nullopt, 2000, 1000, 0,
                   Kind::kExpectationNotMet},
        ExpectCase{"SlowFailureKeepsItsKind", Ending::kAnswered, "PIN", false, false, false, std::nullopt, 2000, 1000,
                   0, Kind::kFailure},
        ExpectCase{"SlowAndAnsweredTwice", Ending::kAnswered, std::nullopt, false, false, false, std::nullopt, 2000,
                   1000, 1, Kind::kTooSlow}),
    [](const testing::TestParamInfo<ExpectCase>& info) { return info.param.name; });

// A verdict that would pass fails on one reason: an unmet expectation, then
// a signature not verified, then its time, then a second answer, then the
// rest of the answer not come in time.
TEST(JudgeSignaturesTest, ASignatureNotVerifiedComesAfterTheExpectationsAndBeforeTheTime) {
  // Each flag switches on one reason to fail, so a case can combine reasons freely and show which
  // of them names the verdict.
  struct Case {
    const char* name;
    bool unmet;
    bool signatureFailed;
    bool slow;
    int surplus;
    bool restUnknown;
    Kind kind;
  };
  // The first case has all five reasons and the expectation wins. The third drops the expectation
  // and keeps the other four, so the signature wins; with the signature gone as well, a slow
  // answer wins over a second one. How a second answer ranks against an unknown rest is fixed in
  // AnAnswerWhoseRestDidNotComeInTimeCannotPass. The last case shows that the setup passes when no
  // reason is switched on.
  const std::vector<Case> cases = {
      {"all of them", true, true, true, 1, true, Kind::kExpectationNotMet},
      {"an expectation and a signature", true, true, false, 0, false, Kind::kExpectationNotMet},
      {"a signature, slow, twice, the rest unknown", false, true, true, 1, true, Kind::kSignatureNotVerified},
      {"a signature, slow", false, true, true, 0, false, Kind::kSignatureNotVerified},
      {"a signature, answered twice", false, true, false, 1, false, Kind::kSignatureNotVerified},
      {"a signature, the rest unknown", false, true, false, 0, true, Kind::kSignatureNotVerified},
      {"slow, answered twice", false, false, true, 1, false, Kind::kTooSlow},
      {"only the signature", false, true, false, 0, false, Kind::kSignatureNotVerified},
      {"nothing", false, false, false, 0, false, Kind::kSuccess},
  };
  // One list serves all cases. Whether it counts as unmet depends on what the exchange reports,
  // not on the list.
  const Expectations expect = expectations(false);
  const std::vector<SignatureFailure> failures = {{"out/T1.pdf", "signature value", "does not verify"}};
  const UnmetExpectation unmet{"status", "\"ok\"", "nothing"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ExchangeInput test;
    test.messageID = "T1";
    test.expect = &expect;
    // With this limit, the 150 ms used below for a slow answer are too long and the 50 ms of the
    // others are not.
    test.maxMs = std::chrono::milliseconds(100);
    ExchangeOutcome exchange;
    exchange.ending = Ending::kAnswered;
    exchange.answerTook = std::chrono::milliseconds(c.slow ? 150 : 50);
    exchange.surplusMessages = c.surplus;
    exchange.restUnknown = c.restUnknown;
    if (c.unmet) exchange.unmetExpectations = {unmet};
    if (c.signatureFailed) exchange.signatureFailures = failures;
    // There is no golden step, no error and no expected failure, so the default verdict is
    // kSuccess and any other kind comes from the reasons switched on above.
    const Verdict verdict = judge(test, exchange, std::nullopt);
    EXPECT_EQ(verdict.kind, c.kind);
    // The failures go with the verdict they decide, and only with it.
    EXPECT_EQ(verdict.signatureFailures,
              c.kind == Kind::kSignatureNotVerified ? failures : std::vector<SignatureFailure>{});
  }
}

}  // namespace
}  // namespace requests
