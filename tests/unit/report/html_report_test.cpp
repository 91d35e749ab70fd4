// The HTML report as text: what it holds and in which order, what it
// escapes, and that it asks for nothing outside itself. The end-to-end tests
// open real reports in a browser.
#include "report/html_report.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "report/content_hash.h"
#include "report/html_assets.h"
#include "requests/evidence.h"

namespace report {
namespace {

using Kind = requests::Verdict::Kind;
using testing::HasSubstr;
using testing::Not;

/// A verdict of `kind`; `error`, when given, is the signer's error text.
requests::Verdict verdict(Kind kind, const std::string& id, const std::string& error = "") {
  requests::Verdict v;
  v.kind = kind;
  v.id = id;
  v.command = "sign";
  // Left unset for an empty text, so that a verdict without an error differs from one whose error
  // is empty.
  if (!error.empty()) v.error = error;
  // A fixed time, which the table of tests must show as 0.012 seconds.
  v.elapsed = std::chrono::milliseconds(12);
  return v;
}

HtmlRun exampleRun() {
  HtmlRun run;
  run.started = "2026-12-16 05:23:43";
  run.seconds = 1.5;
  run.signer = "wss://127.0.0.1:65156/signer/";
  run.catalogue = "cat.json";
  run.mode = "golden test";
  run.filter = "^PDF";
  run.detailedLog = "detailed.log";
  // The prefix tells the two uses of a path apart: a link's address has gone through `linkTo` and
  // starts with "../", while its text shows the path as it was given.
  run.linkTo = [](const std::string& path) { return "../" + path; };
  return run;
}

/// Where `needle` first stands in `page`, or npos.
std::size_t at(const std::string& page, const std::string& needle) { return page.find(needle); }

// One page is built from three verdicts, the middle one a failure with evidence, and then searched
// for its parts. Order is checked by comparing the positions at which the parts first stand, so
// the texts searched for must not occur earlier in the page.
TEST(HtmlReport, ShowsTheRunThenTheFailuresThenEveryTestInOrder) {
  requests::Verdict mismatch = verdict(Kind::kGoldenDiffers, "XML-2");
  mismatch.goldenPath = "g/XML-2.golden";
  mismatch.detail = "Golden file mismatch for message ID XML-2";
  auto evidence = std::make_shared<requests::Evidence>();
  evidence->request = "{\n  \"command\": \"sign\"\n}";
  evidence->response = "{\n  \"status\": \"new\"\n}";
  evidence->goldenFile = "g/XML-2.golden";
  evidence->receivedFile = "g/XML-2.golden.received";
  evidence->signedFiles = {"out/XML-2.xml"};
  // The three rows stand for the three ways a comparison is drawn here: a line equal on both
  // sides, a changed pair, and a gap that stands for 7 equal lines left out.
  golden::DiffRow same;
  same.expectedLine = same.actualLine = 1;
  same.expected = same.actual = "{";
  golden::DiffRow changed;
  changed.kind = golden::DiffRow::Kind::kChanged;
  changed.expectedLine = changed.actualLine = 2;
  changed.expected = "  \"status\": \"old\"";
  changed.actual = "  \"status\": \"new\"";
  golden::DiffRow gap;
  gap.kind = golden::DiffRow::Kind::kGap;
  gap.skipped = 7;
  evidence->goldenDiff = {same, changed, gap};
  const std::vector<requests::Verdict> verdicts = {verdict(Kind::kSuccess, "PDF-1"), mismatch,
                                                   verdict(Kind::kExpectedFailure, "NEG")};
  // The evidence list runs parallel to the verdicts, with null where a test has none. Other tests
  // here pass an empty list when no verdict has evidence.
  const std::string page = htmlReport(exampleRun(), verdicts, {nullptr, evidence, nullptr}, {});

  EXPECT_THAT(page, HasSubstr("<title>testar: 1 failed, 2 passed</title>"));
  EXPECT_THAT(page, HasSubstr("<dt>Started</dt><dd>2026-12-16 05:23:43</dd>"));
  EXPECT_THAT(page, HasSubstr("<dt>Duration</dt><dd>1.500 s</dd>"));
  EXPECT_THAT(page, HasSubstr("<dt>Mode</dt><dd>golden test</dd>"));
  EXPECT_THAT(page, HasSubstr("<dt>Filter (-run)</dt><dd>^PDF</dd>"));
  // The expected failure counts as passed, which makes 2 passed with the plain success.
  EXPECT_THAT(page, HasSubstr("<span class=\"passed\">2 passed</span> \u00b7 <span class=\"failed\">1 failed</span>"));
  // The failure and its evidence come before the table of all tests.
  const std::size_t failure = at(page, "<details class=\"failure\" id=\"failure-2\" open>");
  const std::size_t table = at(page, "<div class=\"tests\" id=\"test-table\" role=\"table\">");
  // Stops the test when the failure is missing: a later search starts at `failure + 1`, which
  // would wrap from npos to 0. The number in "failure-2" is the verdict's place in the list, not a
  // count of failures.
  ASSERT_NE(failure, std::string::npos);
  EXPECT_LT(failure, table);
  EXPECT_LT(table, at(page, "<div class=\"p\"><span>PDF-1</span><span>sign</span><span>Success</span><span></span>"
                           "<span>0.012</span></div>"));
  // The table keeps the order of the verdicts: the failure stays between the two passed tests and
  // links up to its details.
  EXPECT_LT(at(page, "<div class=\"p\"><span>PDF-1</span>"),
            at(page, "<div class=\"f\"><span><a href=\"#failure-2\">XML-2</a></span>"));
  EXPECT_LT(at(page, "XML-2</a>"), at(page, "<div class=\"p\"><span>NEG</span>"));
  EXPECT_THAT(page, HasSubstr("<tr class=\"changed\"><td class=\"n del\">2</td><td class=\"del\">  &quot;status&quot;: "
                              "&quot;old&quot;</td><td class=\"n add\">2</td><td class=\"add\">  &quot;status&quot;: "
                              "&quot;new&quot;</td></tr>"));
  EXPECT_THAT(page, HasSubstr("<tr class=\"gap\"><td colspan=\"4\">\u22ef 7 unchanged lines</td></tr>"));
  EXPECT_THAT(page, HasSubstr("<a href=\"../g/XML-2.golden\">golden file: g/XML-2.golden</a>"));
  EXPECT_THAT(page, HasSubstr("<a href=\"../g/XML-2.golden.received\">received: g/XML-2.golden.received</a>"));
  EXPECT_THAT(page, HasSubstr("<a href=\"../out/XML-2.xml\">signed file: out/XML-2.xml</a>"));
  EXPECT_THAT(page, HasSubstr("<pre class=\"response\">{\n  &quot;status&quot;: &quot;new&quot;\n}</pre>"));
  EXPECT_THAT(page, HasSubstr("<pre class=\"request\">{\n  &quot;command&quot;: &quot;sign&quot;\n}</pre>"));
  // Only failed tests open to details; the filter box waits for the script.
  EXPECT_EQ(page.find("<details", failure + 1), std::string::npos);
  EXPECT_THAT(page, HasSubstr("<div id=\"filter\" class=\"filter\" hidden>"));
}

TEST(HtmlReport, MarksWhatDiffersInAChangedPairAndShowsWhatValuesDecodeTo) {
  requests::Verdict mismatch = verdict(Kind::kGoldenDiffers, "PDF-1");
  auto evidence = std::make_shared<requests::Evidence>();
  evidence->goldenFile = "g/PDF-1.golden";
  golden::DiffRow changed;
  changed.kind = golden::DiffRow::Kind::kChanged;
  changed.expectedLine = changed.actualLine = 2;
  // The change ranges count bytes of the raw line from 0 and leave out their end. Two spaces, the
  // quoted key, the colon, a space, a quote and "JO" take bytes 0 to 18, so the two UTF-8 bytes of
  // the accented letter are {19, 21} and the plain "A" is {19, 20}.
  changed.expected = "  \"signerName\": \"JO\xC3\x83O <S>\"";
  changed.actual = "  \"signerName\": \"JOAO <S>\"";
  changed.expectedChange = {19, 21};
  changed.actualChange = {19, 20};
  // "ab" against "a&b": {1, 1} is empty and must leave no mark, while {1, 2} covers the "&".
  golden::DiffRow inserted = changed;  // an empty part: nothing to mark on that side
  inserted.expected = "ab";
  inserted.actual = "a&b";
  inserted.expectedChange = {1, 1};
  inserted.actualChange = {1, 2};
  golden::DiffRow decoded;
  decoded.kind = golden::DiffRow::Kind::kDecoded;
  decoded.expectedLine = decoded.actualLine = 2;
  // The note holds markup characters and line breaks: the first must come out escaped, the second
  // unchanged, in one cell across the four columns.
  decoded.note = "the values <decoded>\n  first difference at byte 7:\n";
  evidence->goldenDiff = {changed, inserted, decoded};
  const std::string page = htmlReport(exampleRun(), {mismatch}, {evidence}, {});
  // Escaping makes the text longer, since a quote becomes "&quot;", so the ranges have to be
  // applied to the raw line and the parts escaped afterwards. Marking the escaped text at byte 19
  // would hit the wrong place.
  EXPECT_THAT(page, HasSubstr("<td class=\"del\">  &quot;signerName&quot;: &quot;JO<mark>\xC3\x83</mark>O "
                              "&lt;S&gt;&quot;</td>"));
  EXPECT_THAT(page, HasSubstr("<td class=\"add\">  &quot;signerName&quot;: &quot;JO<mark>A</mark>O "
                              "&lt;S&gt;&quot;</td>"));
  EXPECT_THAT(page, HasSubstr("<td class=\"del\">ab</td>"));
  // The marked part is escaped as well, inside its mark.
  EXPECT_THAT(page, HasSubstr("<td class=\"add\">a<mark>&amp;</mark>b</td>"));
  EXPECT_THAT(page, HasSubstr("<tr class=\"decoded\"><td colspan=\"4\">the values &lt;decoded&gt;\n  first "
                              "difference at byte 7:\n</td></tr>"));
}

TEST(HtmlReport, AllowsOnlyItsOwnStyleAndScriptAndFetchesNothing) {
  const std::string page = htmlReport(exampleRun(), {verdict(Kind::kFailure, "T1", "x")}, {}, {});
  // With 'none' as the default, a browser refuses what the policy does not list. The style and the
  // script are admitted by the hash of their text, so the policy must be built from the same
  // constants that are written into the page.
  EXPECT_THAT(page, HasSubstr("<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; style-src " +
                              cspHashSource(kReportStyle) + "; script-src " + cspHashSource(kReportScript) +
                              "; img-src data:; base-uri 'none'; form-action 'none'\">"));
  // The hashes are those of the texts that stand in the page.
  EXPECT_THAT(page, HasSubstr("<style>" + std::string(kReportStyle) + "</style>"));
  // The tags must enclose the text directly: a browser hashes what stands between them, so even
  // one added line break would change the hash and the script would not run.
  EXPECT_THAT(page, HasSubstr("<script>" + std::string(kReportScript) + "</script>"));
  // No attribute that makes a browser fetch anything when the page opens.
  EXPECT_FALSE(std::regex_search(page, std::regex(R"((src|srcset|data|poster|action)\s*=)")));
  EXPECT_FALSE(std::regex_search(page, std::regex(R"(href="(https?:|//))")));
  // Without a declared icon, browsers ask the server for one by themselves; the empty data address
  // prevents that, and "img-src data:" in the policy admits it.
  EXPECT_THAT(page, HasSubstr("<link rel=\"icon\" href=\"data:,\">"));
}

TEST(HtmlReport, HostileTextsStayText) {
  // The text tries to close the table it stands in, to open a script and to load an image whose
  // error handler runs code. It is put into the verdict, the evidence, the run's settings and the
  // list of tests not run, since each reaches the page by its own path.
  const std::string hostile = "</td></tr></table><script>document.title='owned'</script><img src=x onerror=alert(1)>";
  requests::Verdict failed = verdict(Kind::kFailure, hostile, hostile);
  failed.command = hostile;
  failed.detail = hostile;
  auto evidence = std::make_shared<requests::Evidence>();
  evidence->request = hostile;
  evidence->response = hostile;
  evidence->signedFiles = {"\"><script>x</script>.pdf"};
  HtmlRun run = exampleRun();
  run.catalogue = hostile;
  run.filter = hostile;
  // Paths are passed on unchanged, so that the link's address below begins with the hostile
  // characters themselves.
  run.linkTo = [](const std::string& path) { return path; };
  const std::string page =
      htmlReport(run, {failed, verdict(Kind::kSuccess, hostile)}, {evidence}, {{hostile, hostile}});
  // Two script elements would mean a second one came from the texts.
  std::size_t scripts = 0;
  // Counts opening tags. The page's own script gives one; an escaped "&lt;script" does not match.
  for (std::size_t p = page.find("<script"); p != std::string::npos; p = page.find("<script", p + 1)) ++scripts;
  EXPECT_EQ(scripts, 1u);
  EXPECT_THAT(page, Not(HasSubstr("<img")));
  EXPECT_THAT(page, Not(HasSubstr("</table><script")));
  EXPECT_THAT(page, HasSubstr("&lt;/td&gt;&lt;/tr&gt;&lt;/table&gt;&lt;script&gt;document.title=&#39;owned&#39;"));
  // The same path is encoded in two ways: percent codes in the address, where a quote becomes %22
  // and the slash stays a separator, and HTML escapes in the text of the link.
  EXPECT_THAT(page, HasSubstr("<a href=\"%22%3E%3Cscript%3Ex%3C/script%3E.pdf\">signed file: &quot;&gt;&lt;script&gt;"));
}

TEST(HtmlReport, InterruptedRunsListTheTestsThatDidNotRun) {
  HtmlRun run = exampleRun();
  run.interrupted = true;
  // The last argument lists the tests that did not run, as pairs of ID and command. They have no
  // verdict, so they are counted apart from passed and failed.
  const std::string page =
      htmlReport(run, {verdict(Kind::kSuccess, "A")}, {}, {{"B", "sign"}, {"C", "signxml"}});
  EXPECT_THAT(page, HasSubstr("<title>testar: 0 failed, 1 passed, 2 not run</title>"));
  EXPECT_THAT(page, HasSubstr("<p class=\"interrupted\">The run was interrupted: 2 tests did not run.</p>"));
  // Tests that did not run get rows of their own kind, in the given order, with the reason in the
  // fourth column and an empty time.
  EXPECT_THAT(page, HasSubstr("<div class=\"s\"><span>B</span><span>sign</span><span>Not run</span><span>not run: "
                              "the run was interrupted</span><span></span></div>\n<div class=\"s\"><span>C</span>"));
  EXPECT_THAT(page, HasSubstr("id=\"show-notrun\""));
}

TEST(HtmlReport, RowsComeInGroupsThatABrowserLaysOutWhenInView) {
  std::vector<requests::Verdict> verdicts;
  // 1200 verdicts and the one test that did not run make 1201 rows: two full groups of 500 and a
  // third of 201.
  for (int i = 0; i < 1200; ++i) verdicts.push_back(verdict(Kind::kSuccess, "T" + std::to_string(i)));
  const std::string page = htmlReport(exampleRun(), verdicts, {}, {{"LATE", "sign"}});
  std::size_t groups = 0;
  for (std::size_t p = page.find("<div class=\"rows\""); p != std::string::npos; p = page.find("<div class=\"rows\"", p + 1)) {
    ++groups;
  }
  EXPECT_EQ(groups, 3u);  // 500, 500, and 200 with the test that did not run
  // T499 is the 500th row, as the names count from 0, so the first group must close after it and
  // T500 must open the second.
  EXPECT_LT(at(page, "<span>T499</span>"), at(page, "</div>\n<div class=\"rows\" role=\"rowgroup\">\n<div class=\"p\"><span>T500</span>"));
  // This style property lets a browser skip the layout of groups that are out of view; without it
  // the grouping would gain nothing.
  EXPECT_THAT(kReportStyle, HasSubstr(".tests .rows{content-visibility:auto;"));
}

TEST(HtmlReport, APassedTestCostsAShortRow) {
  std::vector<requests::Verdict> verdicts;
  for (int i = 0; i < 10000; ++i) verdicts.push_back(verdict(Kind::kSuccess, "PDF-" + std::to_string(i)));
  // The page without tests is subtracted so that style, script and header do not count towards the
  // cost of a row.
  const std::size_t empty = htmlReport(exampleRun(), {}, {}, {}).size();
  const std::size_t full = htmlReport(exampleRun(), verdicts, {}, {}).size();
  // A row such as that of PDF-1234 takes 111 bytes with its line break, which leaves 9 for its
  // share of the group tags and of other parts that grow with the tests. One more attribute in the
  // row would break the limit.
  EXPECT_LT((full - empty) / verdicts.size(), 120u);
}

/// A verdict of `kind` for `command` that took `milliseconds`.
requests::Verdict timed(Kind kind, const std::string& id, const std::string& command, int milliseconds) {
  requests::Verdict v = verdict(kind, id);
  v.command = command;
  v.elapsed = std::chrono::milliseconds(milliseconds);
  return v;
}

TEST(HtmlReport, TimesPerCommandGiveCountMedianPercentileAndSlowest) {
  std::vector<requests::Verdict> verdicts;
  // sign: 2 ms to 40 ms, the slowest failed; the median of an even count is
  // between its middle two, the 95th percentile the 19th of 20.
  for (int i = 1; i <= 20; ++i) {
    // The times are 2, 4, up to 40 ms. The 10th and 11th are 20 and 22, so the median is 21 ms,
    // shown as 0.021; the 19th is 38 ms, shown as 0.038. The slowest, S20, failed and still
    // counts.
    verdicts.push_back(timed(i == 20 ? Kind::kTooSlow : Kind::kSuccess, "S" + std::to_string(i), "sign", 2 * i));
  }
  // A single time is its own median, percentile and slowest.
  verdicts.push_back(timed(Kind::kSuccess, "X1", "signxml", 300));
  // The times 7, 9 and 8 come unsorted, so the report has to order them before it picks: the
  // median is 8, and 95 percent of 3 is 2.85, rounded up to the 3rd, which is 9. The failed N1 is
  // among the 3.
  verdicts.push_back(timed(Kind::kFailure, "N1", "", 7));
  verdicts.push_back(timed(Kind::kSuccess, "N2", "", 9));
  verdicts.push_back(timed(Kind::kSuccess, "N3", "", 8));
  const std::string page = htmlReport(exampleRun(), verdicts, {}, {});
  const std::size_t times = at(page, "<h2>Times per command</h2>");
  ASSERT_NE(times, std::string::npos);
  EXPECT_LT(at(page, "<section id=\"failures\">"), times);
  EXPECT_LT(times, at(page, "<section id=\"tests\">"));
  // Commands in byte order, the request without one first.
  EXPECT_THAT(page, HasSubstr("<tr><td><span class=\"note\">(none)</span></td><td>3</td><td>0.008</td><td>0.009</td>"
                              "<td><span class=\"id\">N2</span> 0.009 s</td></tr>\n"
                              "<tr><td>sign</td><td>20</td><td>0.021</td><td>0.038</td>"
                              "<td><span class=\"id\">S20</span> 0.040 s</td></tr>\n"
                              "<tr><td>signxml</td><td>1</td><td>0.300</td><td>0.300</td>"
                              "<td><span class=\"id\">X1</span> 0.300 s</td></tr>\n"));
  // With no verdicts there is nothing to measure, and the heading goes too.
  EXPECT_THAT(htmlReport(exampleRun(), {}, {}, {}), Not(HasSubstr("Times per command")));
}

TEST(HtmlReport, EveryTestShowsItsDescription) {
  requests::Verdict failed = verdict(Kind::kFailure, "BAD", "Erro interno");
  failed.description = "wrong PIN <b>is</b> refused";
  requests::Verdict passed = verdict(Kind::kSuccess, "OK");
  passed.description = "signs a PDF";
  const std::string page = htmlReport(exampleRun(), {failed, passed, verdict(Kind::kSuccess, "PLAIN")}, {}, {});
  // A failed test shows its description twice, below the summary of its details and under its ID
  // in the table, and both places must escape it.
  EXPECT_THAT(page, HasSubstr("</summary>\n<p class=\"description\">wrong PIN &lt;b&gt;is&lt;/b&gt; refused</p>"));
  EXPECT_THAT(page, HasSubstr("<a href=\"#failure-1\">BAD</a><span class=\"d\">wrong PIN &lt;b&gt;is&lt;/b&gt; "
                              "refused</span></span>"));
  EXPECT_THAT(page, HasSubstr("<span>OK<span class=\"d\">signs a PDF</span></span>"));
  // A test without a description gets no empty element in its place, which also keeps its row
  // short.
  EXPECT_THAT(page, HasSubstr("<span>PLAIN</span>"));
}

}  // namespace
}  // namespace report
