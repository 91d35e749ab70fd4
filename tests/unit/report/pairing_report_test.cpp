// What the reports say of the answers' pairing and of the problems of a run
// beside its verdicts: the warning about a signer that answers pings ahead,
// the notice of how many tests' pairing was not proven (summary, JUnit
// property and system-err, HTML note), and the texts and failed entries of
// more answers than requests and of a test answered again.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "report/html_report.h"
#include "report/html_text.h"
#include "report/junit_report.h"
#include "report/run_problem.h"
#include "report/verdict_tally.h"
#include "support/memory_sink.h"
#include "verdicts.h"

namespace report {
namespace {

using requests::Pairing;
using requests::Verdict;
using Kind = Verdict::Kind;
using report_test::verdict;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::Not;

// Compared as one whole line of the error log, so a change to the wording of the warning has to be
// made here too.
const std::string kPingsAheadWarning =
    "Warning: the signer answers pings before it answers requests; no ping can prove which request an answer "
    "belongs to: name a value the signer echoes in its answers with -correlate REQUEST_PATH=RESPONSE_PATH, or give "
    "late answers time with -settle MS";

// A verdict that differs from the plain one of its kind in the pairing alone, so that a test can
// vary pairing and outcome independently.
Verdict paired(const std::string& id, Pairing pairing, Kind kind = Kind::kSuccess) {
  Verdict v = verdict(kind, id);
  v.pairing = pairing;
  return v;
}

class PairingReportTest : public testing::Test {
 protected:
  // With keepAll false the tally drops the verdicts of passed tests. Counts, notice and first
  // unproven test must come out the same, so the tests that pass false also show that these don't
  // depend on the kept verdicts.
  VerdictTally tally(bool keepAll = true) { return VerdictTally(synthetic_, errors_, "detailed.log", keepAll); }

  // The sinks stand before the loggers because members are initialised in the order of their
  // declaration and the loggers are built from the sinks.
  testsupport::MemorySink syntheticSink_, errorSink_;
  logging::LineLogger synthetic_{syntheticSink_}, errors_{errorSink_};
};

TEST_F(PairingReportTest, ASignerThatAnswersPingsAheadIsNamedOnceWithTheRemedies) {
  VerdictTally results = tally();
  results.add(paired("A", Pairing::kByBarrier));
  // Checked before the first pings-ahead verdict: a proven pairing writes nothing, so the line
  // found at the end comes from a later test.
  EXPECT_EQ(errorSink_.text, "");
  // B brings the warning. C and E have the same pairing and must not repeat it, though C is a
  // failed test, and D is unproven for another reason and adds no line of its own.
  results.add(paired("B", Pairing::kUnprovenPingsAhead));
  results.add(paired("C", Pairing::kUnprovenPingsAhead, Kind::kFailure));
  results.add(paired("D", Pairing::kUnprovenNoPings));
  results.add(paired("E", Pairing::kUnprovenPingsAhead));
  EXPECT_THAT(errorSink_.lines(), ElementsAre(kPingsAheadWarning));
}

TEST_F(PairingReportTest, NoWarningWhenNothingShowedPingsAnsweredAhead) {
  VerdictTally results = tally();
  // Even kUnprovenNoPings stays silent here: it counts as unproven in the notice, but gives no
  // ground for saying that pings were answered ahead.
  for (Pairing pairing : {Pairing::kNoAnswer, Pairing::kByBarrier, Pairing::kByCorrelation, Pairing::kBySettle,
                          Pairing::kUnprovenNoPings}) {
    results.add(paired("T", pairing));
  }
  EXPECT_EQ(errorSink_.text, "");
}

// One row of the notice test: the pairings go in as passed tests, and the notice and the first
// unproven id are read back from the tally.
struct NoticeCase {
  const char* name;
  std::vector<Pairing> pairings;  // one test each, T1, T2, ...
  std::string notice;
  // Empty when nothing was unproven, and then the notice is empty as well.
  std::string firstUnproven;
};

TEST_F(PairingReportTest, TheNoticeCountsTheUnprovenAmongTheAnsweredAndSaysWhy) {
  const std::string remedy = " (-correlate or -settle make it provable)";
  // Tests without an answer are left out of the total. In "pings ahead" four tests ran and one got
  // no answer, so the notice says 2 of 3, and T3 is the first unproven because T1 was proven and
  // T2 had nothing to pair. In "both" the two unproven tests differ in their reason: pings ahead
  // wins the wording although T2, the first unproven, had no pings.
  const std::vector<NoticeCase> cases = {
      {"all proven", {Pairing::kByBarrier, Pairing::kByCorrelation, Pairing::kBySettle, Pairing::kNoAnswer}, "", ""},
      {"pings ahead",
       {Pairing::kByBarrier, Pairing::kNoAnswer, Pairing::kUnprovenPingsAhead, Pairing::kUnprovenPingsAhead},
       "Pairing not proven for 2 of 3 answered tests: the signer answers pings before it answers requests" + remedy,
       "T3"},
      {"no pings", {Pairing::kUnprovenNoPings, Pairing::kUnprovenNoPings, Pairing::kNoAnswer},
       "Pairing not proven for 2 of 2 answered tests: no pong of the signer marked the end of their answers" + remedy,
       "T1"},
      {"both, pings ahead named",
       {Pairing::kByBarrier, Pairing::kUnprovenNoPings, Pairing::kUnprovenPingsAhead},
       "Pairing not proven for 2 of 3 answered tests: the signer answers pings before it answers requests" + remedy,
       "T2"},
  };
  for (const NoticeCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh tally for each row, since counts and the first unproven id build up over its life.
    VerdictTally results = tally(false);
    for (std::size_t i = 0; i < c.pairings.size(); ++i) {
      // Ids count from 1, so index 2 becomes T3.
      results.add(paired("T" + std::to_string(i + 1), c.pairings[i]));
    }
    EXPECT_EQ(results.pairingNotice(), c.notice);
    EXPECT_EQ(results.firstUnproven(), c.firstUnproven);
  }
}

TEST_F(PairingReportTest, TheJUnitReportCarriesTheCountAsAPropertyAndTheNoticeAsSystemErr) {
  VerdictTally results = tally();
  results.add(paired("T1", Pairing::kUnprovenPingsAhead));
  results.add(paired("T2", Pairing::kUnprovenPingsAhead));
  // A failed test with a proven pairing keeps the two counts apart: the property must say 2 for
  // the unproven, while failures must say 1 for this one.
  results.add(paired("T3", Pairing::kByBarrier, Kind::kFailure));
  const JUnitSuite suite = results.junitSuite("2026-12-16T05:23:43", 1);
  ASSERT_EQ(suite.properties.size(), 1u);
  EXPECT_EQ(suite.properties[0].name, "testar.pairing.unproven");
  EXPECT_EQ(suite.properties[0].value, "2");
  EXPECT_EQ(suite.errorOutput, results.pairingNotice());
  const std::string xml = junitXml(suite);
  // The search text includes indentation and line breaks, so the layout of the element is checked
  // together with its content.
  const std::size_t properties = xml.find(
      "  <properties>\n    <property name=\"testar.pairing.unproven\" value=\"2\"/>\n  </properties>\n");
  // The closing tag of the suite is part of the search text, which proves that nothing follows
  // system-err.
  const std::size_t errors = xml.find("  <system-err>" + results.pairingNotice() + "</system-err>\n</testsuite>\n");
  // Both positions must be real before they are compared: npos is the largest size_t, so a missing
  // system-err would pass the "greater than" check below.
  ASSERT_NE(properties, std::string::npos) << xml;
  ASSERT_NE(errors, std::string::npos) << xml;
  EXPECT_LT(properties, xml.find("<testcase"));
  // Measured from the last closing tag, so system-err has to follow all the test cases and not
  // just the first.
  EXPECT_GT(errors, xml.rfind("</testcase>"));
  EXPECT_THAT(xml, HasSubstr("tests=\"3\" failures=\"1\""));
}

TEST_F(PairingReportTest, AProvenRunsJUnitReportHasNeitherPropertiesNorSystemErr) {
  VerdictTally results = tally();
  results.add(paired("T1", Pairing::kByBarrier));
  // A timeout has no answer to pair. It must not count as unproven, or this report would gain the
  // property and the notice.
  results.add(paired("T2", Pairing::kNoAnswer, Kind::kTimeout));
  const std::string xml = junitXml(results.junitSuite("2026-12-16T05:23:43", 1));
  EXPECT_THAT(xml, Not(HasSubstr("<properties>")));
  EXPECT_THAT(xml, Not(HasSubstr("system-err")));
}

// The fields that pages have in common. Notice and problems keep their defaults, so each test sets
// just what it is about, and a page built from this alone serves as the counterexample without a
// notice.
HtmlRun htmlRun() {
  HtmlRun run;
  run.started = "2026-12-16 05:23:43";
  run.signer = "wss://127.0.0.1:65156/signer/";
  run.catalogue = "cat.json";
  run.mode = "default";
  run.detailedLog = "detailed.log";
  run.linkTo = [](const std::string&) { return std::string(); };
  return run;
}

TEST(PairingHtmlTest, ThePageSaysWhatWasNotProvenUnderTheTotals) {
  HtmlRun run = htmlRun();
  // The angle brackets in the reason show that the notice is escaped on its way into the page. The
  // notice has no full stop of its own; the page adds one before closing the paragraph.
  run.pairingNotice = "Pairing not proven for 2 of 3 answered tests: <the reason> (-correlate or -settle make it "
                      "provable)";
  const std::string page = htmlReport(run, {verdict(Kind::kSuccess, "T1")}, {}, {});
  const std::string note = "<p class=\"interrupted\">Pairing not proven for 2 of 3 answered tests: &lt;the reason&gt; "
                           "(-correlate or -settle make it provable).</p>";
  EXPECT_THAT(page, HasSubstr(note));
  // The two comparisons together fix the order: totals, then the note, then the section of
  // failures.
  EXPECT_LT(page.find("<p class=\"totals\""), page.find(note));
  EXPECT_LT(page.find(note), page.find("<section id=\"failures\">"));
  EXPECT_THAT(htmlReport(htmlRun(), {verdict(Kind::kSuccess, "T1")}, {}, {}), Not(HasSubstr("Pairing not proven")));
}

// One problem of a run with the words expected for it. The same reason and type are looked for on
// the console, in the JUnit case and in the HTML entry.
struct ProblemCase {
  const char* name;
  RunProblem problem;
  // A problem of one test is indented to stand in the list of failures; one of the whole run
  // begins with "Run failed:".
  std::string line;    // on the console after the totals
  // Empty for a problem of the whole run. That holds even where the problem carries a test id, as
  // with more answers than requests: there the id only tells from where on pairing was unproven.
  std::string testId;  // the test it is about
  std::string reason;
  std::string type;
};

// Kinds that need no id or count leave the defaults. The log name is set here because
// runProblemText is also called directly on these problems, with no tally that could supply it.
RunProblem problem(RunProblem::Kind kind, std::string testId = "", std::string duringId = "", int answers = 0) {
  RunProblem p;
  p.kind = kind;
  p.testId = std::move(testId);
  p.duringId = std::move(duringId);
  p.answers = answers;
  p.logName = "detailed.log";
  return p;
}

const std::vector<ProblemCase>& problemCases() {
  using PKind = RunProblem::Kind;
  // Static, so the list is built once, on the first call, and the returned reference stays valid
  // after the function returns.
  static const std::vector<ProblemCase> cases = {
      {"MoreAnswersFromAnUnprovenTest", problem(PKind::kMoreAnswersThanRequests, "T2"),
       "Run failed: the signer sent more answers than it was asked for; pairing was not proven from test T2 on; see "
       "detailed.log",
       "",
       "the signer sent more answers than it was asked for; pairing was not proven from test T2 on; see detailed.log",
       "More answers than requests"},
      {"MoreAnswersWithEveryTestPaired", problem(PKind::kMoreAnswersThanRequests),
       "Run failed: the signer sent more answers than it was asked for; see detailed.log", "",
       "the signer sent more answers than it was asked for; see detailed.log", "More answers than requests"},
      {"AnsweredAgainWhileALaterTestRan", problem(PKind::kAnsweredAgain, "T1", "T3", 3),
       "  T1: the signer answered with 3 messages, not one (the last while T3 ran)", "T1",
       "the signer answered with 3 messages, not one (the last while T3 ran)", "More than one answer"},
      {"AnsweredAgainAfterTheLastAnswer", problem(PKind::kAnsweredAgain, "T4", "", 2),
       "  T4: the signer answered with 2 messages, not one (the last after the run's last answer)", "T4",
       "the signer answered with 2 messages, not one (the last after the run's last answer)", "More than one answer"},
      {"Unasked", problem(PKind::kUnaskedMessages),
       "Run failed: the signer sent messages that no request asked for; see detailed.log", "",
       "the signer sent messages that no request asked for; see detailed.log", "Messages nobody asked for"},
  };
  return cases;
}

// Adds the parameter through WithParamInterface because the fixture already derives from
// testing::Test; TestWithParam would bring in a second Test base.
class RunProblemTextTest : public PairingReportTest, public testing::WithParamInterface<ProblemCase> {};

TEST_P(RunProblemTextTest, EveryReportTellsTheProblemInTheSameWords) {
  const ProblemCase& c = GetParam();
  const RunProblemText text = runProblemText(c.problem);
  EXPECT_EQ(text.line, c.line);
  EXPECT_EQ(text.testId, c.testId);
  EXPECT_EQ(text.reason, c.reason);
  EXPECT_EQ(text.type, c.type);
  // The reason alone does not name the test, so reports that have no separate place for the id put
  // it in front, as in "T1: the signer answered with 3 messages...".
  const std::string said = c.testId.empty() ? c.reason : c.testId + ": " + c.reason;

  // Every test passed; the problem alone fails the run.
  VerdictTally results = tally();
  // The tally's own first unproven test is T1, while the first row's problem names T2. The
  // expected text follows the problem, so the id must be taken from there and not looked up again.
  results.add(paired("T1", Pairing::kUnprovenPingsAhead));
  results.add(paired("T2", Pairing::kUnprovenPingsAhead));
  results.addProblem(c.problem);
  // This count is of failed tests; a problem of the run does not raise it, so it can't by itself
  // decide whether the run failed.
  EXPECT_EQ(results.failed(), 0);
  std::vector<std::string> expectedLines;
  // The heading belongs to the list of tests. A problem of the whole run stands as a line on its
  // own without it.
  if (!c.testId.empty()) expectedLines.push_back("Falhas:");
  expectedLines.push_back(c.testId.empty() ? c.line : "  " + said);
  EXPECT_EQ(results.failureLines(), expectedLines);

  // JUnit: a failed case of the run that says the same.
  JUnitSuite suite = results.junitSuite("2026-12-16T05:23:43", 1);
  for (const RunProblem& p : results.problems()) suite.cases.push_back(problemCase(suite.name, p));
  // The problem was appended last, after the cases of the two passed tests, which also explains
  // the count of 3 tests with 1 failure below.
  const JUnitCase& run = suite.cases.back();
  EXPECT_EQ(run.name, "testar");
  EXPECT_TRUE(run.failed);
  EXPECT_EQ(run.message, said);
  EXPECT_EQ(run.type, c.type);
  EXPECT_THAT(junitXml(suite), HasSubstr("tests=\"3\" failures=\"1\"")) << "never only passes";

  // HTML: an open failed entry, counted in the title and the totals.
  HtmlRun page = htmlRun();
  page.problems = results.problems();
  page.pairingNotice = results.pairingNotice();
  const std::string html = htmlReport(page, results.verdicts(), {}, {});
  EXPECT_THAT(html, HasSubstr("<title>testar: 0 failed, 2 passed, 1 run problem</title>"));
  EXPECT_THAT(html, HasSubstr("<span class=\"failed\">1 run problem</span>"));
  std::string reasonHtml;
  // Built with the escaping function of the reports, since some reasons hold an apostrophe ("the
  // run's last answer") and a literal here would have to know how it is written in HTML.
  appendHtmlText(reasonHtml, c.reason);
  std::string idHtml;
  appendHtmlText(idHtml, c.testId.empty() ? "testar" : c.testId);
  // Entries are numbered from 1 for their anchors. Where the problem is about no single test,
  // "testar" takes the place of the id.
  EXPECT_THAT(html, HasSubstr("<details class=\"failure\" id=\"problem-1\" open>\n<summary><span class=\"id\">" +
                              idHtml + "</span> <span class=\"verdict\">" + c.type +
                              "</span> <span class=\"reason\">" + reasonHtml + "</span></summary>"));
}

// The row's name becomes part of the test's name, so it must be unique and made of letters, digits
// or underscores, without spaces.
INSTANTIATE_TEST_SUITE_P(Problems, RunProblemTextTest, testing::ValuesIn(problemCases()),
                         [](const testing::TestParamInfo<ProblemCase>& info) { return info.param.name; });

TEST_F(PairingReportTest, ATestAnsweredAgainSeveralTimesIsOneProblemCountedWhole) {
  VerdictTally results = tally();
  results.add(paired("T1", Pairing::kByCorrelation));
  // Problems may arrive between verdicts: here a second answer to T1 turned up while T2 ran,
  // before T2 had a verdict.
  results.addProblem(problem(RunProblem::Kind::kAnsweredAgain, "T1", "T2", 2));
  results.add(paired("T2", Pairing::kByCorrelation));
  // The second report for T1 is merged into the first. One proper answer, one extra from the
  // report of 2 and two extra from the report of 3 make 1 + 1 + 2 = 4 messages, and the later
  // test, T3, replaces T2 as the one running.
  results.addProblem(problem(RunProblem::Kind::kAnsweredAgain, "T1", "T3", 3));
  // The same kind of problem for another test stays an entry of its own, so three reports leave
  // two problems.
  results.addProblem(problem(RunProblem::Kind::kAnsweredAgain, "T2", "T3", 2));
  results.add(paired("T3", Pairing::kByCorrelation));
  EXPECT_THAT(results.failureLines(),
              ElementsAre("Falhas:", "  T1: the signer answered with 4 messages, not one (the last while T3 ran)",
                          "  T2: the signer answered with 2 messages, not one (the last while T3 ran)"));
  EXPECT_EQ(results.problems().size(), 2u);
  EXPECT_EQ(results.pairingNotice(), "") << "every answer was paired by its value";
}

TEST_F(PairingReportTest, FailedTestsComeBeforeTheTestsAnsweredAgainAndRunLinesLast) {
  VerdictTally results = tally(false);
  results.add(paired("T1", Pairing::kUnprovenPingsAhead));
  Verdict failed = paired("T2", Pairing::kUnprovenPingsAhead, Kind::kFailure);
  failed.cause = "the connection is closed";
  results.add(failed);
  // Added first but expected last: the order of the lines comes from the kind of problem, not from
  // the order of the calls. T1 is still known as the first unproven, though its passed verdict is
  // not kept.
  results.addProblem(problem(RunProblem::Kind::kMoreAnswersThanRequests, results.firstUnproven()));
  results.addProblem(problem(RunProblem::Kind::kAnsweredAgain, "T1", "", 2));
  EXPECT_THAT(results.failureLines(),
              ElementsAre("Falhas:", "  T2: Failure: the connection is closed", "  T1: the signer answered with 2 messages, not one (the last "
                                                      "after the run's last answer)",
                          "Run failed: the signer sent more answers than it was asked for; pairing was not proven "
                          "from test T1 on; see detailed.log"));
}

}  // namespace
}  // namespace report
