/*
 * Checks the text and the counts that a run's verdicts are turned into. Free functions come first:
 * syntheticLine makes the log line of one verdict, and oneLine makes a reason fit on one line of
 * limited length. The RunReport tests then feed verdicts through add, which counts them and writes
 * the log line, and afterwards read the totals, the failure list and the JUnit suite. Reason texts
 * are set by hand in the verdicts here, so the report is expected to pass them on and not to
 * compose them.
 */
#include "report/run_report.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/memory_sink.h"

namespace report {
namespace {

using requests::Verdict;
using Kind = Verdict::Kind;
using testing::ElementsAre;

// The defaults give the id and command that the expected lines below repeat; the other fields keep
// the values of a new Verdict.
Verdict verdict(Kind kind, std::string id = "T1", std::string command = "sign") {
  Verdict v;
  v.kind = kind;
  v.id = std::move(id);
  v.command = std::move(command);
  return v;
}

// A verdict and its complete log line. The name becomes part of the test's name, so it has to be
// unique and free of spaces.
struct LineCase {
  const char* name;
  Verdict verdict;
  const char* line;
};

// Changes a copy and returns it, so a verdict with one special field can be written inside the
// list of values. The lambdas passed in must capture nothing, or they would not convert to this
// function pointer.
Verdict with(Verdict v, void (*change)(Verdict&)) {
  change(v);
  return v;
}

class SyntheticLineTest : public testing::TestWithParam<LineCase> {};

TEST_P(SyntheticLineTest, IsTheVerdictsLineByteForByte) {
  EXPECT_EQ(syntheticLine(GetParam().verdict), GetParam().line);
}

// The lines for golden files that were updated or not found carry neither status nor command. An
// error set to an empty string still prints ", Error: ", while one that was never set prints
// nothing, so the two states must stay distinct. A missing description drops its colon as well,
// and a golden file that differs reads like a plain failure.
INSTANTIATE_TEST_SUITE_P(
    Lines, SyntheticLineTest,
    testing::Values(
        LineCase{"Success", verdict(Kind::kSuccess), "ID: T1, Status: Success, Command: sign"},
        LineCase{"SuccessNoCommand", verdict(Kind::kSuccess, "T1", ""), "ID: T1, Status: Success, Command: "},
        LineCase{"Expected", with(verdict(Kind::kExpectedFailure), [](Verdict& v) { v.description = "pin"; }),
                 "ID: T1, Status: Success (Expected Failure: pin), Command: sign"},
        LineCase{"ExpectedNoDescription", verdict(Kind::kExpectedFailure),
                 "ID: T1, Status: Success (Expected Failure), Command: sign"},
        LineCase{"Updated", with(verdict(Kind::kGoldenUpdated), [](Verdict& v) { v.goldenFileName = "T1.golden"; }),
                 "ID: T1, Golden file updated: T1.golden"},
        LineCase{"Failure", verdict(Kind::kFailure), "ID: T1, Status: Failure, Command: sign"},
        LineCase{"FailureWithError", with(verdict(Kind::kFailure), [](Verdict& v) { v.error = "map[a:1]"; }),
                 "ID: T1, Status: Failure, Command: sign, Error: map[a:1]"},
        LineCase{"ErrorThatIsEmpty", with(verdict(Kind::kFailure), [](Verdict& v) { v.error = ""; }),
                 "ID: T1, Status: Failure, Command: sign, Error: "},
        LineCase{"Should", with(verdict(Kind::kShouldHaveFailed), [](Verdict& v) { v.description = "pin"; }),
                 "ID: T1, Status: Failure (Should have failed: pin), Command: sign"},
        LineCase{"ShouldNoDescription", verdict(Kind::kShouldHaveFailed),
                 "ID: T1, Status: Failure (Should have failed), Command: sign"},
        LineCase{"Timeout", verdict(Kind::kTimeout), "ID: T1, Status: Timeout, Command: sign"},
        LineCase{"Cancelled", verdict(Kind::kCancelled), "ID: T1, Status: Cancelled, Command: sign"},
        LineCase{"NotFound", with(verdict(Kind::kGoldenNotFound), [](Verdict& v) { v.goldenFileName = "T1.golden"; }),
                 "ID: T1, Golden file not found: T1.golden"},
        LineCase{"Differs", verdict(Kind::kGoldenDiffers), "ID: T1, Status: Failure, Command: sign"}),
    [](const testing::TestParamInfo<LineCase>& info) { return info.param.name; });

struct OneLineCase {
  const char* name;
  std::string reason;
  // Counted in characters of the escaped text, not in bytes, with the dots of a cut text included.
  std::size_t limit;
  std::string shown;
};

class OneLineTest : public testing::TestWithParam<OneLineCase> {};

TEST_P(OneLineTest, EscapesControlsAndCutsAtTheLimit) {
  EXPECT_EQ(oneLine(GetParam().reason, GetParam().limit), GetParam().shown);
}

// Eleven letters with limit 10 keep 7 and gain three dots. An "é" takes two bytes but counts as
// one character, so "é" and nine letters are 11 bytes and still fit. An escape is kept whole or
// left out: after six letters one place is free, "\n" needs two, and the result is 9 characters
// long. The string with the zero byte is given its length, 8, because it would otherwise end
// there.
INSTANTIATE_TEST_SUITE_P(
    Reasons, OneLineTest,
    testing::Values(OneLineCase{"Plain", "Timeout after 600 s", 200, "Timeout after 600 s"},
                    OneLineCase{"Breaks", "a\nb\r\nc\td", 200, "a\\nb\\r\\nc\\td"},
                    OneLineCase{"OtherControls", std::string("x\x1b[0m\x7f\0y", 8), 200, "x\\u001b[0m\\u007f\\u0000y"},
                    OneLineCase{"ExactlyTheLimit", std::string(10, 'a'), 10, std::string(10, 'a')},
                    OneLineCase{"OneOver", std::string(11, 'a'), 10, "aaaaaaa..."},
                    OneLineCase{"Characters", "é" + std::string(9, 'a'), 10, "é" + std::string(9, 'a')},
                    OneLineCase{"NeverInsideACharacter", std::string(6, 'a') + "ééé" + "bb", 10, "aaaaaaé..."},
                    OneLineCase{"EscapeCountsWhole", std::string(6, 'a') + "\n" + "bbbb", 10, "aaaaaa..."},
                    OneLineCase{"Empty", "", 200, ""}),
    [](const testing::TestParamInfo<OneLineCase>& info) { return info.param.name; });

class RunReportTest : public testing::Test {
 protected:
  // Sinks first: the loggers below are built from them, and members are initialised in the order
  // of declaration.
  testsupport::MemorySink syntheticSink_, errorSink_;
  logging::LineLogger synthetic_{syntheticSink_}, errors_{errorSink_};
};

TEST_F(RunReportTest, CountsWritesLinesAndListsFailuresInOrder) {
  RunReport report(synthetic_, errors_, "detailed-S.log", false);
  Verdict timeout = verdict(Kind::kTimeout, "SLOW");
  timeout.reason = "Timeout after 1 s";
  Verdict failed = verdict(Kind::kFailure, "BAD");
  // The line break must come out as a visible \n in the failure list, so that one failure stays on
  // one line.
  failed.reason = "Failure: error:\nPIN";
  failed.error = "PIN";
  report.add(verdict(Kind::kSuccess, "OK"));
  report.add(timeout);
  // An updated golden file counts as passed, which makes 2 passed and 2 failed out of 4.
  report.add(verdict(Kind::kGoldenUpdated, "UP"));
  report.add(failed);
  EXPECT_EQ(report.total(), 4);
  EXPECT_EQ(report.passed(), 2);
  EXPECT_EQ(report.failed(), 2);
  // Log lines come in the order of the calls, passed and failed alike. The golden line ends after
  // its colon because no file name was set.
  EXPECT_THAT(syntheticSink_.lines(),
              ElementsAre("ID: OK, Status: Success, Command: sign", "ID: SLOW, Status: Timeout, Command: sign",
                          "ID: UP, Golden file updated: ", "ID: BAD, Status: Failure, Command: sign, Error: PIN"));
  EXPECT_THAT(report.failureLines(), ElementsAre("Falhas:", "  SLOW: Timeout after 1 s", "  BAD: Failure: error:\\nPIN"));
  EXPECT_EQ(report.verdicts().size(), 2u) << "passed verdicts are not kept without a JUnit report";
  EXPECT_EQ(errorSink_.text, "");
}

TEST_F(RunReportTest, WarnsOnceAboutUnaskedMessagesNamingTheDetailedLog) {
  RunReport report(synthetic_, errors_, "detailed-S.log", true);
  Verdict first = verdict(Kind::kSuccess, "A");
  // One such verdict is enough for the warning, whatever its count. It is added twice to show that
  // the second brings no further line.
  first.unaskedMessages = 2;
  report.add(verdict(Kind::kSuccess, "Z"));
  report.add(first);
  report.add(first);
  EXPECT_THAT(errorSink_.lines(),
              ElementsAre("Warning: the signer sent messages that no request asked for; see detailed-S.log"));
  EXPECT_EQ(report.verdicts().size(), 3u);
  // In this report the messages lead to a warning alone; they add nothing to the list of failures.
  EXPECT_THAT(report.failureLines(), testing::IsEmpty());
}

TEST_F(RunReportTest, JUnitCasesCarryTheVerdicts) {
  RunReport report(synthetic_, errors_, "detailed.log", true);
  Verdict failed = verdict(Kind::kGoldenDiffers, "G", "signxml");
  failed.reason = "Golden file differs: golden_files/G.golden.received";
  failed.detail = "the diff";
  // The JUnit case gives seconds, so 1500 ms must arrive as 1.5. The suite's 2.5 s are handed in
  // by the caller and not summed from the cases.
  failed.elapsed = std::chrono::milliseconds(1500);
  report.add(verdict(Kind::kSuccess, "OK", ""));
  report.add(failed);
  const JUnitSuite suite = report.junitSuite("2026-12-16T05:23:43", 2.5);
  EXPECT_EQ(suite.timestamp, "2026-12-16T05:23:43");
  EXPECT_EQ(suite.seconds, 2.5);
  // Guards the indexes below: cases stand in the order in which the verdicts were added.
  ASSERT_EQ(suite.cases.size(), 2u);
  EXPECT_EQ(suite.cases[0].name, "OK");
  EXPECT_FALSE(suite.cases[0].failed);
  EXPECT_EQ(suite.cases[1].name, "G");
  EXPECT_EQ(suite.cases[1].classname, "signxml");
  EXPECT_TRUE(suite.cases[1].failed);
  // The type is the short name of the kind; the message is the full reason with its path, and the
  // body is the detail.
  EXPECT_EQ(suite.cases[1].type, "Golden file differs");
  EXPECT_EQ(suite.cases[1].message, "Golden file differs: golden_files/G.golden.received");
  EXPECT_EQ(suite.cases[1].body, "the diff");
  EXPECT_DOUBLE_EQ(suite.cases[1].seconds, 1.5);
}

TEST_F(RunReportTest, ExpectedFailuresArePassedCasesThatSaySo) {
  RunReport report(synthetic_, errors_, "detailed.log", true);
  Verdict expected = verdict(Kind::kExpectedFailure, "NEG");
  // The description does not show up in the output checked below, which is a fixed phrase for an
  // expected failure that came about.
  expected.description = "wrong PIN";
  report.add(expected);
  report.add(verdict(Kind::kSuccess, "OK"));
  const JUnitSuite suite = report.junitSuite("2026-12-16T05:23:43", 1);
  ASSERT_EQ(suite.cases.size(), 2u);
  EXPECT_FALSE(suite.cases[0].failed);
  EXPECT_EQ(suite.cases[0].output, "expected failure");
  EXPECT_EQ(suite.cases[1].output, "");
}

}  // namespace
}  // namespace report
