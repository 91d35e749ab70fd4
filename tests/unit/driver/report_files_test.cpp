// The reports of a run whose every test passed but whose answers did not all
// stay with their requests: a test answered again, more answers than
// requests, pairing not proven. The files never show only passes then, and
// say what the console says.
#include "driver/report_files.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/memory_sink.h"
#include "support/temp_dir.h"

namespace driver {
namespace {

using requests::Pairing;
using testing::HasSubstr;
using testing::Not;

// A judged test that succeeded and has no late answers. The tests below vary how its answer was
// paired with its request, or add lateAnswers to the returned value before handing it over.
requests::JudgedTest passed(const std::string& id, Pairing pairing) {
  requests::JudgedTest judged;
  judged.verdict.kind = requests::Verdict::Kind::kSuccess;
  judged.verdict.id = id;
  judged.verdict.command = "sign";
  judged.verdict.pairing = pairing;
  return judged;
}

// Both report paths lie in the test's own temporary directory, so tests do not see each other's
// files. Members are initialised in declaration order: the sinks must stay above the loggers that
// are built from them.
class ReportFilesTest : public testing::Test {
 protected:
  ReportFilesTest() {
    settings_.junitFile = dir_.file("run.xml");
    settings_.htmlFile = dir_.file("run.html");
    // Three entries are the baseline for the counts below: a report that says 4 tests has one
    // entry more than was run.
    for (const char* id : {"T1", "T2", "T3"}) {
      TestMessage test;
      test.ID = id;
      test.MessageContent = R"({"command":"sign"})";
      tests_.push_back(test);
    }
  }
  // Reads the file anew at each call, so it has to be called after finish().
  std::string junit() const { return testsupport::readTextFile(settings_.junitFile); }
  std::string html() const { return testsupport::readTextFile(settings_.htmlFile); }

  testsupport::TempDir dir_;
  config::RunSettings settings_;
  std::vector<TestMessage> tests_;
  testsupport::MemorySink syntheticSink_, errorSink_;
  logging::LineLogger synthetic_{syntheticSink_}, errors_{errorSink_};
};

// The answers to T1 add up across tests: its own, one found while T2 was judged and two while T3
// was judged make 1 + 1 + 2 = 4 messages. T3 comes last, so the text names T3, although the
// surplus began during T2.
TEST_F(ReportFilesTest, AnEarlierTestsAnswerFoundLaterIsAFailedEntryNamingThatTest) {
  ReportFiles reports(settings_, "detailed.log");
  // The tally takes reports.any(), so the reports object has to exist first. Nothing below adds to
  // the tally directly: start() receives it, and what add() is given afterwards shows up in its
  // lines.
  report::VerdictTally results(synthetic_, errors_, "detailed.log", reports.any());
  reports.start(tests_, results);
  reports.add(passed("T1", Pairing::kByCorrelation));
  requests::JudgedTest second = passed("T2", Pairing::kByCorrelation);
  // The late answer belongs to T1 but travels with the test that was being judged when it was
  // found. The pair holds the id of the test answered again and the number of messages.
  second.lateAnswers = {{"T1", 1}};
  reports.add(std::move(second));
  requests::JudgedTest third = passed("T3", Pairing::kByCorrelation);
  third.lateAnswers = {{"T1", 2}};
  reports.add(std::move(third));
  ASSERT_TRUE(reports.finish());

  // T1 keeps its passed verdict. The surplus answers are a problem of the run, counted apart from
  // failed tests, which is why the page title has 3 passed and 1 run problem.
  EXPECT_EQ(results.failed(), 0);
  EXPECT_THAT(results.failureLines(),
              testing::ElementsAre("Falhas:", "  T1: the signer answered with 4 messages, not one (the last while T3 ran)"));
  const std::string xml = junit();
  // Three tests and one entry for the run problem: 3 + 1 = 4. The only failure is that extra
  // entry.
  EXPECT_THAT(xml, HasSubstr("tests=\"4\" failures=\"1\""));
  // The extra entry carries the program's name and an empty classname, so it cannot be taken for a
  // second result of T1. The id appears in the message instead.
  EXPECT_THAT(xml, HasSubstr("  <testcase name=\"testar\" classname=\"\" time=\"0.000\">\n    <failure message=\"T1: "
                             "the signer answered with 4 messages, not one (the last while T3 ran)\" type=\"More than "
                             "one answer\"/>\n"));
  EXPECT_THAT(xml, Not(HasSubstr("testar.pairing.unproven")));
  const std::string page = html();
  EXPECT_THAT(page, HasSubstr("<title>testar: 0 failed, 3 passed, 1 run problem</title>"));
  EXPECT_THAT(page, HasSubstr("<span class=\"id\">T1</span> <span class=\"verdict\">More than one answer</span> "
                              "<span class=\"reason\">the signer answered with 4 messages, not one (the last while T3 "
                              "ran)</span>"));
  EXPECT_THAT(page, Not(HasSubstr("Pairing not proven")));
}

// T1 is paired by a barrier and counts as proven; T2 and T3 do not. The unproven count is
// therefore 2 of 3, and the first unproven test is T2.
TEST_F(ReportFilesTest, MoreAnswersThanRequestsAndUnprovenPairingAreInBothReports) {
  ReportFiles reports(settings_, "detailed.log");
  report::VerdictTally results(synthetic_, errors_, "detailed.log", reports.any());
  reports.start(tests_, results);
  reports.add(passed("T1", Pairing::kByBarrier));
  reports.add(passed("T2", Pairing::kUnprovenPingsAhead));
  reports.add(passed("T3", Pairing::kUnprovenPingsAhead));
  report::RunProblem more;
  more.kind = report::RunProblem::Kind::kMoreAnswersThanRequests;
  // Asked for after the three add() calls, since the tally knows the first unproven test only once
  // the verdicts are in. The id ends up in the reason as "from test T2 on".
  more.testId = results.firstUnproven();
  reports.addProblem(more);
  ASSERT_TRUE(reports.finish());

  // One text is expected in the console line, the JUnit message and the page, so a change of
  // wording in one place alone breaks this test.
  const std::string reason =
      "the signer sent more answers than it was asked for; pairing was not proven from test T2 on; see detailed.log";
  EXPECT_THAT(results.failureLines(), testing::ElementsAre("Run failed: " + reason));
  const std::string xml = junit();
  // Unproven pairing adds no entry of its own: 3 tests and the one run problem make 4.
  EXPECT_THAT(xml, HasSubstr("tests=\"4\" failures=\"1\""));
  EXPECT_THAT(xml, HasSubstr("<failure message=\"" + reason + "\" type=\"More answers than requests\"/>"));
  EXPECT_THAT(xml, HasSubstr("<property name=\"testar.pairing.unproven\" value=\"2\"/>"));
  // The match includes the closing tag, which pins the notice as the last element of the suite.
  EXPECT_THAT(xml, HasSubstr("  <system-err>" + results.pairingNotice() + "</system-err>\n</testsuite>\n"));
  const std::string page = html();
  EXPECT_THAT(page, HasSubstr("<title>testar: 0 failed, 3 passed, 1 run problem</title>"));
  EXPECT_THAT(page, HasSubstr("<span class=\"reason\">" + reason + "</span>"));
  EXPECT_THAT(page, HasSubstr("<p class=\"interrupted\">Pairing not proven for 2 of 3 answered tests: the signer "
                              "answers pings before it answers requests (-correlate or -settle make it provable).</p>"));
}

// The counterpart of the two tests above: with each pairing proven and no run problem, the count
// stays at 3, and the properties, the error text and the notice are left out altogether rather
// than written empty.
TEST_F(ReportFilesTest, AProvenRunWritesNoneOfIt) {
  ReportFiles reports(settings_, "detailed.log");
  report::VerdictTally results(synthetic_, errors_, "detailed.log", reports.any());
  reports.start(tests_, results);
  for (const char* id : {"T1", "T2", "T3"}) reports.add(passed(id, Pairing::kByBarrier));
  ASSERT_TRUE(reports.finish());
  const std::string xml = junit();
  EXPECT_THAT(xml, HasSubstr("tests=\"3\" failures=\"0\""));
  EXPECT_THAT(xml, Not(HasSubstr("<properties>")));
  EXPECT_THAT(xml, Not(HasSubstr("system-err")));
  EXPECT_THAT(html(), HasSubstr("<title>testar: 0 failed, 3 passed</title>"));
  EXPECT_THAT(html(), Not(HasSubstr("class=\"interrupted\"")));
}

}  // namespace
}  // namespace driver
