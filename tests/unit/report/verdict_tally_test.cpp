/*
 * Follows verdicts through a VerdictTally: add counts each one, writes its log line and warns
 * where needed, and the totals, failure lines, problems and JUnit suite are read afterwards.
 * Reasons are not set in the verdicts; the tests fill in the facts, such as a time limit or a
 * golden path, and expect the tally to compose the words. The tests also keep three outcomes
 * apart: a failed test, a run that is not clean though its tests passed, and a mere warning. State
 * builds up over a tally's life, so each test or table row starts a new one.
 */
#include "report/verdict_tally.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/memory_sink.h"
#include "verdicts.h"

namespace report {
namespace {

using requests::Verdict;
using Kind = Verdict::Kind;
using report_test::verdict;
using testing::ElementsAre;

class RunReportTest : public testing::Test {
 protected:
  testsupport::MemorySink syntheticSink_, errorSink_;
  logging::LineLogger synthetic_{syntheticSink_}, errors_{errorSink_};
};

TEST_F(RunReportTest, CountsWritesLinesAndListsFailuresInOrder) {
  VerdictTally tally(synthetic_, errors_, "detailed-S.log", false);
  Verdict timeout = verdict(Kind::kTimeout, "SLOW");
  // The reason "Timeout after 1 s" in the failure list is made from this value.
  timeout.timeLimit = std::chrono::seconds(1);
  Verdict failed = verdict(Kind::kFailure, "BAD");
  // The line break is escaped both in the log line and in the failure list, so each stays a single
  // line. The list puts "Failure: error: " in front.
  failed.error = "error:\nPIN";
  tally.add(verdict(Kind::kSuccess, "OK"));
  tally.add(timeout);
  tally.add(verdict(Kind::kGoldenUpdated, "UP"));
  tally.add(failed);
  EXPECT_EQ(tally.total(), 4);
  EXPECT_EQ(tally.passed(), 2);
  EXPECT_EQ(tally.failed(), 2);
  EXPECT_THAT(syntheticSink_.lines(),
              ElementsAre("ID: OK, Status: Success, Command: sign", "ID: SLOW, Status: Timeout, Command: sign",
                          "ID: UP, Golden file updated: UP.golden",
                          "ID: BAD, Status: Failure, Command: sign, Error: error:\\nPIN"));
  EXPECT_THAT(tally.failureLines(),
              ElementsAre("Falhas:", "  SLOW: Timeout after 1 s", "  BAD: Failure: error: error:\\nPIN"));
  // Both that are left are the failed ones; the passed count of 2 comes from counting and not from
  // this list.
  EXPECT_EQ(tally.verdicts().size(), 2u) << "passed verdicts are not kept without a JUnit report";
  EXPECT_EQ(errorSink_.text, "");
}

TEST_F(RunReportTest, WarnsOnceAboutUnaskedMessagesNamingTheDetailedLog) {
  // Splits the discarded messages by when they came, because both kinds bring the warning but only
  // those before a request become a problem of the run.
  struct Case {
    const char* name;
    int before;  // discarded before the request
    int after;   // discarded after the answer
  };
  for (const Case& c : {Case{"before a request", 2, 0}, Case{"after an answer", 0, 1}, Case{"both", 1, 1}}) {
    SCOPED_TRACE(c.name);
    // A sink for each row in place of the fixture's, so that "once" is counted from nothing every
    // time.
    testsupport::MemorySink errorSink;
    logging::LineLogger errors(errorSink);
    VerdictTally tally(synthetic_, errors, "detailed-S.log", true);
    Verdict unclean = verdict(Kind::kSuccess, "A");
    unclean.unaskedMessages = c.before;
    unclean.surplusMessages = c.after;
    tally.add(verdict(Kind::kSuccess, "Z"));
    // Asked before the unclean verdict is added, which shows that the flag is raised by that
    // verdict and not by an ordinary one.
    EXPECT_FALSE(tally.discardedUnasked());
    tally.add(unclean);
    // The same verdict again: neither the warning nor the problem of the run may appear twice.
    tally.add(unclean);
    EXPECT_THAT(errorSink.lines(),
                ElementsAre("Warning: the signer sent messages that no request asked for; see detailed-S.log"));
    EXPECT_TRUE(tally.discardedUnasked()) << "the run is not clean, though every test passed";
    EXPECT_EQ(tally.verdicts().size(), 3u);
    // Every test passed: the run's failure says why, once, when messages came
    // before a request (an answer that more messages followed failed its test).
    if (c.before > 0) {
      // No "Falhas:" heading, because no test failed and the line is about the run as a whole.
      EXPECT_THAT(tally.failureLines(),
                  ElementsAre("Run failed: the signer sent messages that no request asked for; see detailed-S.log"));
      // Two verdicts had such messages, but they are gathered into one problem. The ASSERT also
      // guards the index in the next line.
      ASSERT_EQ(tally.problems().size(), 1u);
      // The case is named after the program and not after test A, since the messages can't be laid
      // to one request.
      const JUnitCase problem = problemCase("testar", tally.problems()[0]);
      EXPECT_TRUE(problem.failed);
      EXPECT_EQ(problem.name, "testar");
      EXPECT_EQ(problem.type, "Messages nobody asked for");
      EXPECT_EQ(problem.message, "the signer sent messages that no request asked for; see detailed-S.log");
    } else {
      // Messages after an answer raise the flag and the warning, yet add no problem, so a caller
      // that looks at problems alone would miss them.
      EXPECT_THAT(tally.failureLines(), testing::IsEmpty());
      EXPECT_THAT(tally.problems(), testing::IsEmpty());
    }
  }
}

TEST_F(RunReportTest, CountsUnwrittenSignedFilesOfPassedAndFailedTestsAlike) {
  VerdictTally tally(synthetic_, errors_, "detailed.log", false);
  Verdict passed = verdict(Kind::kSuccess, "A");
  // The passed verdict is not kept by this tally, so its 2 files have to be counted when it is
  // added. With none for C and 1 for B the sum is 3.
  passed.unwrittenSignedFiles = 2;
  Verdict failed = verdict(Kind::kFailure, "B");
  failed.unwrittenSignedFiles = 1;
  tally.add(passed);
  tally.add(verdict(Kind::kSuccess, "C"));
  tally.add(failed);
  EXPECT_EQ(tally.unwrittenSignedFiles(), 3);
  EXPECT_EQ(tally.passed(), 2) << "a file the harness could not write changes no verdict";
}

TEST_F(RunReportTest, WarnsOnceAboutASignerThatAnswersNoPingsAndTheRunStaysClean) {
  VerdictTally tally(synthetic_, errors_, "detailed.log", false);
  tally.add(verdict(Kind::kSuccess, "A"));
  EXPECT_EQ(errorSink_.text, "");
  for (const char* id : {"B", "C"}) {
    Verdict unfenced = verdict(Kind::kSuccess, id);
    // Set on two tests after a normal one: the first of them brings the warning and the second
    // adds nothing.
    unfenced.withoutBarrier = true;
    tally.add(unfenced);
  }
  EXPECT_THAT(errorSink_.lines(),
              ElementsAre("Warning: the signer does not answer WebSocket pings; a second answer to a request is "
                          "found only when it arrives before the next request"));
  EXPECT_FALSE(tally.discardedUnasked()) << "a warning alone does not make the run unclean";
  EXPECT_EQ(tally.failed(), 0);
}

TEST_F(RunReportTest, JUnitCasesCarryTheVerdicts) {
  VerdictTally tally(synthetic_, errors_, "detailed.log", true);
  Verdict failed = verdict(Kind::kGoldenDiffers, "G", "signxml");
  // The message expected below has ".received" added to this path, so it points to the file with
  // the answer and not to the golden file.
  failed.goldenPath = "golden_files/G.golden";
  failed.detail = "the diff";
  failed.elapsed = std::chrono::milliseconds(1500);
  tally.add(verdict(Kind::kSuccess, "OK", ""));
  tally.add(failed);
  const JUnitSuite suite = tally.junitSuite("2026-12-16T05:23:43", 2.5);
  EXPECT_EQ(suite.timestamp, "2026-12-16T05:23:43");
  EXPECT_EQ(suite.seconds, 2.5);
  // Both verdicts are there because the tally was told to keep passed ones; without that the first
  // case would be missing.
  ASSERT_EQ(suite.cases.size(), 2u);
  EXPECT_EQ(suite.cases[0].name, "OK");
  EXPECT_FALSE(suite.cases[0].failed);
  EXPECT_EQ(suite.cases[1].name, "G");
  EXPECT_EQ(suite.cases[1].classname, "signxml");
  EXPECT_TRUE(suite.cases[1].failed);
  EXPECT_EQ(suite.cases[1].type, "Golden file differs");
  EXPECT_EQ(suite.cases[1].message, "Golden file differs: golden_files/G.golden.received");
  EXPECT_EQ(suite.cases[1].body, "the diff");
  // 1500 ms elapsed, given in seconds. The suite's own time is the 2.5 handed to junitSuite and
  // has no link to this.
  EXPECT_DOUBLE_EQ(suite.cases[1].seconds, 1.5);
}

TEST_F(RunReportTest, ExpectedFailuresArePassedCasesThatSaySo) {
  VerdictTally tally(synthetic_, errors_, "detailed.log", true);
  Verdict expected = verdict(Kind::kExpectedFailure, "NEG");
  expected.description = "wrong PIN";
  tally.add(expected);
  tally.add(verdict(Kind::kSuccess, "OK"));
  const JUnitSuite suite = tally.junitSuite("2026-12-16T05:23:43", 1);
  ASSERT_EQ(suite.cases.size(), 2u);
  EXPECT_FALSE(suite.cases[0].failed);
  // The description "wrong PIN" is left out for a passed test, and an ordinary success has no
  // output at all.
  EXPECT_EQ(suite.cases[0].output, "expected failure");
  EXPECT_EQ(suite.cases[1].output, "");
}

TEST_F(RunReportTest, AFailedTestsDescriptionComesWithItsReason) {
  // In the list of failed tests and in the JUnit failure; a passed test's
  // description stays out of both, and a reason that says it is not repeated.
  VerdictTally tally(synthetic_, errors_, "detailed.log", true);
  Verdict slow = verdict(Kind::kTooSlow, "SLOW");
  // The failure list shows this on an indented line of its own with the break escaped; the JUnit
  // body, which may have several lines, keeps the break as it is.
  slow.description = "signs\nin a second";
  slow.maxMs = std::chrono::milliseconds(1000);
  // Took 1500 ms against a limit of 1000 ms, written with a comma between the thousands.
  slow.answerTook = std::chrono::milliseconds(1500);
  Verdict should = verdict(Kind::kShouldHaveFailed, "SHOULD");
  // The reason already ends in this text, so the list has no second line for it and the JUnit body
  // has no "Description:" part.
  should.description = "wrong PIN";
  Verdict plain = verdict(Kind::kCancelled, "PLAIN");
  Verdict passed = verdict(Kind::kSuccess, "OK");
  passed.description = "a passed test";
  // A cancellation that was expected counts as passed, unlike the kCancelled of PLAIN. With OK
  // that makes 2 passed of 5.
  Verdict cancelled = verdict(Kind::kExpectedCancellation, "CANCEL");
  for (const Verdict& v : {slow, should, plain, passed, cancelled}) tally.add(v);
  EXPECT_THAT(tally.failureLines(),
              ElementsAre("Falhas:", "  SLOW: Too slow: took 1,500 ms, limit 1,000 ms", "    signs\\nin a second",
                          "  SHOULD: Should have failed: wrong PIN", "  PLAIN: Cancelled"));
  const JUnitSuite suite = tally.junitSuite("2026-12-16T05:23:43", 1);
  // Cases follow the order of the calls, so SLOW, SHOULD and PLAIN are 0 to 2, and CANCEL is 4.
  ASSERT_EQ(suite.cases.size(), 5u);
  EXPECT_EQ(suite.cases[0].message, "Too slow: took 1,500 ms, limit 1,000 ms");
  EXPECT_EQ(suite.cases[0].type, "Too slow");
  EXPECT_EQ(suite.cases[0].body,
            "Description: signs\nin a second\nThe signer answered message ID SLOW in 1,500 ms; its limit is 1,000 ms");
  EXPECT_EQ(suite.cases[1].body, "The signer answered message ID SHOULD without an error, and the test expected one");
  EXPECT_EQ(suite.cases[2].body, "The signer answered message ID PLAIN with actionCanceled");
  EXPECT_FALSE(suite.cases[4].failed);
  EXPECT_EQ(suite.cases[4].output, "expected cancellation");
  EXPECT_EQ(tally.passed(), 2);
}

}  // namespace
}  // namespace report
