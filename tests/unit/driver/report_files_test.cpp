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
#include "support/xml_reading.h"

namespace driver {
namespace {

using requests::Pairing;
using testing::HasSubstr;
using testing::Not;

requests::JudgedTest passed(const std::string& id, Pairing pairing) {
  requests::JudgedTest judged;
  judged.verdict.kind = requests::Verdict::Kind::kSuccess;
  judged.verdict.id = id;
  judged.verdict.command = "sign";
  judged.verdict.pairing = pairing;
  return judged;
}

class ReportFilesTest : public testing::Test {
 protected:
  ReportFilesTest() {
    settings_.junitFile = dir_.file("run.xml");
    settings_.htmlFile = dir_.file("run.html");
    for (const char* id : {"T1", "T2", "T3"}) {
      TestMessage test;
      test.ID = id;
      test.MessageContent = R"({"command":"sign"})";
      tests_.push_back(test);
    }
  }
  /// The run's JUnit report, checked against the schema and read back.
  testsupport::Element junit() {
    const std::string xml = testsupport::readTextFile(settings_.junitFile);
    EXPECT_TRUE(testsupport::validAgainstSchema(xml, testsupport::kJUnitSchema));
    testsupport::Element root;
    EXPECT_TRUE(testsupport::parseXml(xml, root));
    return root;
  }
  /// The failure messages of the JUnit report's cases named "testar".
  std::vector<std::string> runFailures() {
    std::vector<std::string> messages;
    for (const testsupport::Element& child : junit().children) {
      if (child.name != "testcase" || child.attributes.at("name") != "testar") continue;
      for (const testsupport::Element& failure : child.children) messages.push_back(failure.attributes.at("message"));
    }
    return messages;
  }
  std::string html() const { return testsupport::readTextFile(settings_.htmlFile); }

  testsupport::TempDir dir_;
  config::RunSettings settings_;
  std::vector<TestMessage> tests_;
  testsupport::MemorySink syntheticSink_, errorSink_;
  logging::LineLogger synthetic_{syntheticSink_}, errors_{errorSink_};
};

TEST_F(ReportFilesTest, AnEarlierTestsAnswerFoundLaterIsAFailedEntryNamingThatTest) {
  ReportFiles reports(settings_, "detailed.log");
  report::VerdictTally results(synthetic_, errors_, "detailed.log", reports.any());
  reports.start(tests_, results);
  reports.add(passed("T1", Pairing::kByCorrelation));
  requests::JudgedTest second = passed("T2", Pairing::kByCorrelation);
  second.lateAnswers = {{"T1", 1}};
  reports.add(std::move(second));
  requests::JudgedTest third = passed("T3", Pairing::kByCorrelation);
  third.lateAnswers = {{"T1", 2}};
  reports.add(std::move(third));
  ASSERT_TRUE(reports.finish());

  EXPECT_EQ(results.failed(), 0);
  EXPECT_THAT(results.failureLines(),
              testing::ElementsAre("Falhas:", "  T1: the signer answered with 4 messages, not one (the last while T3 ran)"));
  const testsupport::Element root = junit();
  EXPECT_EQ(root.attributes.at("failures"), "1");
  EXPECT_THAT(runFailures(),
              testing::ElementsAre("T1: the signer answered with 4 messages, not one (the last while T3 ran)"));
  EXPECT_THAT(testsupport::readTextFile(settings_.junitFile), Not(HasSubstr("testar.pairing.unproven")));
  const std::string page = html();
  EXPECT_THAT(page, HasSubstr("<title>testar: 0 failed, 3 passed, 1 run problem</title>"));
  EXPECT_THAT(page, HasSubstr("<span class=\"id\">T1</span> <span class=\"verdict\">More than one answer</span> "
                              "<span class=\"reason\">the signer answered with 4 messages, not one (the last while T3 "
                              "ran)</span>"));
  EXPECT_THAT(page, Not(HasSubstr("Pairing not proven")));
}

TEST_F(ReportFilesTest, MoreAnswersThanRequestsAndUnprovenPairingAreInBothReports) {
  ReportFiles reports(settings_, "detailed.log");
  report::VerdictTally results(synthetic_, errors_, "detailed.log", reports.any());
  reports.start(tests_, results);
  reports.add(passed("T1", Pairing::kByBarrier));
  reports.add(passed("T2", Pairing::kUnprovenPingsAhead));
  reports.add(passed("T3", Pairing::kUnprovenPingsAhead));
  report::RunProblem more;
  more.kind = report::RunProblem::Kind::kMoreAnswersThanRequests;
  more.testId = results.firstUnproven();
  reports.addProblem(more);
  ASSERT_TRUE(reports.finish());

  const std::string reason =
      "the signer sent more answers than it was asked for; pairing was not proven from test T2 on; see detailed.log";
  EXPECT_THAT(results.failureLines(), testing::ElementsAre("Run failed: " + reason));
  const testsupport::Element root = junit();
  EXPECT_EQ(root.attributes.at("failures"), "1");
  EXPECT_THAT(runFailures(), testing::ElementsAre(reason));
  ASSERT_FALSE(root.children.empty());
  EXPECT_EQ(root.children.front().name, "properties");
  EXPECT_EQ(root.children.front().children.at(0).attributes.at("value"), "2");
  EXPECT_EQ(root.children.back().name, "system-err");
  EXPECT_EQ(root.children.back().text, results.pairingNotice());
  const std::string page = html();
  EXPECT_THAT(page, HasSubstr("<title>testar: 0 failed, 3 passed, 1 run problem</title>"));
  EXPECT_THAT(page, HasSubstr("<span class=\"reason\">" + reason + "</span>"));
  EXPECT_THAT(page, HasSubstr("<p class=\"interrupted\">Pairing not proven for 2 of 3 answered tests: the signer "
                              "answers pings before it answers requests (-correlate or -settle make it provable).</p>"));
}

TEST_F(ReportFilesTest, AProvenRunWritesNoneOfIt) {
  ReportFiles reports(settings_, "detailed.log");
  report::VerdictTally results(synthetic_, errors_, "detailed.log", reports.any());
  reports.start(tests_, results);
  for (const char* id : {"T1", "T2", "T3"}) reports.add(passed(id, Pairing::kByBarrier));
  ASSERT_TRUE(reports.finish());
  const testsupport::Element root = junit();
  EXPECT_EQ(root.attributes.at("failures"), "0");
  EXPECT_EQ(root.children.size(), 3u);
  EXPECT_THAT(html(), HasSubstr("<title>testar: 0 failed, 3 passed</title>"));
  EXPECT_THAT(html(), Not(HasSubstr("class=\"interrupted\"")));
}

}  // namespace
}  // namespace driver
