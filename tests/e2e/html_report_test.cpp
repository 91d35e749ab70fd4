// The HTML report (-html) of real runs, opened from disk in a real browser
// (headless chromium): what it renders, that the failed test and its diff
// come first, that the filter hides passed tests, and that nothing a
// response holds runs as code.
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "e2e/headless_browser.h"
#include "e2e/run_fixture.h"
#include "support/base64_text.h"
#include "support/testar_command.h"
#include "support/xml_reading.h"

namespace {

namespace fs = std::filesystem;
using e2e::HeadlessBrowser;
using e2e::RunTest;
using e2e::scriptedEntry;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::MatchesRegex;
using testing::StartsWith;

/// What a script appended to the page would leave: an element of its own.
const std::string kPlant = "document.body.appendChild(document.createElement('hacked'))";

class HtmlReportTest : public RunTest {
 protected:
  /// A golden test run: OK matches its golden file, GOLD differs from it,
  /// a hostile test's response carries markup and script, LAST matches.
  testsupport::ProcessOutcome runGoldenMismatch(const std::vector<std::string>& extra = {}) {
    fs::create_directory(dir_.path() / "golden_files");
    testsupport::writeTextFile(dir_.path() / "golden_files" / "OK.golden", "{\n  \"status\": \"ok\"\n}\n");
    testsupport::writeTextFile(dir_.path() / "golden_files" / "GOLD.golden",
                               "{\n  \"n\": 1,\n  \"status\": \"old\"\n}\n");
    testsupport::writeTextFile(dir_.path() / "golden_files" / "LAST.golden", "{}\n");
    const std::string hostileReply = "{\"error\":\"<script>" + kPlant + "</script>\",\"note\":\"<img src=x onerror=\\\"" +
                                     kPlant + "\\\">\"}";
    std::vector<std::string> args = {"-test-golden", "-html", "report.html"};
    args.insert(args.end(), extra.begin(), extra.end());
    return runCatalogue("[" + scriptedEntry("OK", "{\"status\":\"ok\"}") + "," +
                            scriptedEntry("GOLD", "{\"status\":\"new\",\"n\":1}") + "," +
                            e2e::scriptEntry(hostileId(), "\"reply\":" + e2e::jsonString(hostileReply)) + "," +
                            scriptedEntry("LAST", "{}") + "]",
                        args);
  }

  /// How many requests the stand-in has received so far.
  int requests() const {
    int count = 0;
    for (const std::string& line : signer_->logLines()) count += line.rfind("request: ", 0) == 0 ? 1 : 0;
    return count;
  }

  static std::string hostileId() { return "X</td><script>" + kPlant + "</script>"; }

  std::unique_ptr<HeadlessBrowser> openInBrowser(const fs::path& page) {
    std::string error;
    std::unique_ptr<HeadlessBrowser> browser =
        HeadlessBrowser::open("file://" + page.string(), dir_.path() / "browser-profile", error);
    EXPECT_NE(browser, nullptr) << error;
    return browser;
  }
};

TEST_F(HtmlReportTest, ABrowserShowsTheFailedTestFirstWithItsDiffAndRunsNothingFromTheResponse) {
  auto outcome = runGoldenMismatch();
  EXPECT_EQ(outcome.exitStatus, 1) << outcome.err;
  ASSERT_TRUE(exists("report.html"));
  std::unique_ptr<HeadlessBrowser> browser = openInBrowser(dir_.path() / "report.html");
  ASSERT_NE(browser, nullptr);

  EXPECT_EQ(browser->evaluate("document.title"), "\"testar: 2 failed, 2 passed\"");
  // The failures come first, in catalogue order, before the table of all tests.
  EXPECT_EQ(browser->evaluate("[...document.querySelectorAll('main > section')].map(s => s.id)"),
            "[\"failures\",\"times\",\"tests\"]");
  EXPECT_EQ(browser->evaluate("[...document.querySelectorAll('#failures summary .id')].map(e => e.textContent)"),
            "[\"GOLD\"," + e2e::jsonString(hostileId()) + "]");
  // The first failure is open on its diff: the golden line and the response's, side by side.
  EXPECT_EQ(browser->evaluate("document.querySelector('#failures details').open"), "true");
  EXPECT_EQ(browser->evaluate("[...document.querySelector('#failures details table.diff').querySelectorAll("
                              "'tr.changed td:not(.n)')].map(td => td.textContent)"),
            R"(["  \"status\": \"old\"","  \"status\": \"new\""])");
  EXPECT_EQ(browser->evaluate("document.querySelector('#failures details tr.changed td.del:not(.n)').offsetWidth > 100"),
            "true");
  // Within the pair, what differs is marked.
  EXPECT_EQ(browser->evaluate("[...document.querySelectorAll('#failures details tr.changed mark')]"
                              ".map(m => m.textContent)"),
            R"(["old","new"])");
  // Its links point at the golden file and the .received file beside the report.
  EXPECT_EQ(browser->evaluate("[...document.querySelectorAll('#failures details')[0].querySelectorAll('.files a')]"
                              ".map(a => a.getAttribute('href'))"),
            R"(["golden_files/GOLD.golden","golden_files/GOLD.golden.received"])");

  // The hostile texts are shown as text; none of them ran.
  EXPECT_EQ(browser->evaluate("document.querySelectorAll('hacked, img').length"), "0");
  EXPECT_EQ(browser->evaluate("document.scripts.length"), "1");
  EXPECT_EQ(browser->evaluate("document.querySelectorAll('#failures details')[1].querySelector('pre.response')"
                              ".textContent.includes(" +
                              e2e::jsonString("<script>" + kPlant + "</script>") + ")"),
            "true");

  // The filter: unticking "passed" leaves the failed tests; the text box narrows further.
  EXPECT_EQ(browser->evaluate("document.getElementById('filter').hidden"), "false");
  const std::string visibleIds =
      "[...document.querySelectorAll('#test-table .rows > div')].filter(r => r.offsetParent !== null)"
      ".map(r => r.firstElementChild.textContent)";
  EXPECT_EQ(browser->evaluate(visibleIds), "[\"OK\",\"GOLD\"," + e2e::jsonString(hostileId()) + ",\"LAST\"]");
  EXPECT_EQ(browser->evaluate("(document.getElementById('show-passed').click(), " + visibleIds + ")"),
            "[\"GOLD\"," + e2e::jsonString(hostileId()) + "]");
  EXPECT_EQ(browser->evaluate("document.getElementById('filter-count').textContent"), "\"2 of 4 tests shown\"");
  EXPECT_EQ(browser->evaluate("(() => { const box = document.getElementById('filter-text'); box.value = 'DIFFERS';"
                              "box.dispatchEvent(new Event('input')); return new Promise(r => setTimeout(r, 50)); })()"
                              ".then(() => " + visibleIds + ")"),
            "[\"GOLD\"]");
}

TEST_F(HtmlReportTest, ItsPolicyStopsAScriptThatEscapingWouldHaveLetThrough) {
  auto outcome = runGoldenMismatch();
  ASSERT_TRUE(exists("report.html")) << outcome.err;
  // As if a text had come through unescaped: a script and an inline handler.
  std::string page = file("report.html");
  page.insert(page.find("</main>"), "<script>" + kPlant + "</script><svg onload=\"" + kPlant + "\"></svg>");
  testsupport::writeTextFile(dir_.path() / "tampered.html", page);
  std::unique_ptr<HeadlessBrowser> browser = openInBrowser(dir_.path() / "tampered.html");
  ASSERT_NE(browser, nullptr);
  EXPECT_EQ(browser->evaluate("document.querySelectorAll('hacked').length"), "0");
  // The page's own script did run.
  EXPECT_EQ(browser->evaluate("document.getElementById('filter').hidden"), "false");
}

TEST_F(HtmlReportTest, ReadsWholeWithScriptsOff) {
  auto outcome = runGoldenMismatch();
  ASSERT_TRUE(exists("report.html")) << outcome.err;
  const std::string page = file("report.html");
  // Everything is in the markup; the script only adds the filter.
  EXPECT_THAT(page, HasSubstr("<div id=\"filter\" class=\"filter\" hidden>"));
  EXPECT_THAT(page, HasSubstr("<details class=\"failure\" id=\"failure-2\" open>"));
  EXPECT_THAT(page, HasSubstr("<div class=\"p\"><span>LAST</span><span>sign</span><span>Success</span>"));
}

TEST_F(HtmlReportTest, AFailedTestWithAHugeResponseCostsTheReportAFewHundredKilobytes) {
  // A 30 MB signature that no golden file matches, twice: in the response and in the diff.
  fs::create_directory(dir_.path() / "golden_files");
  testsupport::writeTextFile(dir_.path() / "golden_files" / "BIG.golden", "{\n  \"signature\": \"old\"\n}\n");
  auto outcome = runCatalogue("[" + e2e::scriptEntry("BIG", "\"signatureBytes\":30000000") + "]",
                              {"-test-golden", "-html", "report.html"});
  EXPECT_EQ(outcome.exitStatus, 1) << outcome.err;
  const std::string page = file("report.html");
  EXPECT_LT(page.size(), 300u * 1024) << "the report holds at most 256 KiB of a test";
  EXPECT_THAT(page, HasSubstr("(cut: 40000000 bytes)"));
  EXPECT_GT(fs::file_size(dir_.path() / "golden_files" / "BIG.golden.received"), 40000000u) << "the file keeps it whole";
}

TEST_F(HtmlReportTest, AChangedSignatureIsCutAroundItsChangeMarkedAndDecoded) {
  // A PDF of 60,000 bytes whose author changed at byte 45,000: column 60,017
  // of the base64 line, after `  "signature": "`.
  const auto pdf = [](const std::string& author) {
    std::string document = "%PDF-1.7\n";
    while (document.size() < 45000 - 11) document += "0000000000 00000 n \n";
    document.resize(45000 - 11, '%');
    document += "/Author (JO" + author + "O SILVA)\n";
    document.resize(60000, '%');
    return document;
  };
  const std::string before = testsupport::encodeBase64(pdf("\xC3\x83"));
  const std::string after = testsupport::encodeBase64(pdf("A"));
  ASSERT_EQ(before.compare(0, 60000, after, 0, 60000), 0);
  ASSERT_NE(before[60000], after[60000]);
  fs::create_directory(dir_.path() / "golden_files");
  testsupport::writeTextFile(dir_.path() / "golden_files" / "SIG.golden", "{\n  \"signature\": \"" + before + "\"\n}\n");
  auto outcome = runCatalogue("[" + scriptedEntry("SIG", "{\"signature\":\"" + after + "\"}") + "]",
                              {"-test-golden", "-html", "report.html"});
  EXPECT_EQ(outcome.exitStatus, 1) << outcome.err;

  // The detailed log says what the two values are and where they differ.
  const std::vector<std::string> log = detailed();
  EXPECT_THAT(log, testing::Contains("!NOPREFIX!# the values of golden line 2 and response line 2, decoded from "
                                     "base64:"));
  EXPECT_THAT(log, testing::Contains(StartsWith("!NOPREFIX!#   golden:   PDF document, 60000 bytes, SHA-256 ")));
  EXPECT_THAT(log, testing::Contains("!NOPREFIX!#   first difference at byte 45000:"));
  EXPECT_THAT(log, testing::Contains(MatchesRegex("!NOPREFIX!#   response: \xE2\x80\xA6.*00000 n \\\\n/Author "
                                                  "\\(JOAO SILVA\\)\\\\n%+\xE2\x80\xA6")));

  std::unique_ptr<HeadlessBrowser> browser = openInBrowser(dir_.path() / "report.html");
  ASSERT_NE(browser, nullptr);
  const std::string cell = "document.querySelector('#failures details tr.changed td.del:not(.n)')";
  // The line is cut around its change, not at its start: 2 KiB from 512
  // bytes before it (16 of them before the value).
  EXPECT_EQ(browser->evaluate(cell + ".textContent.length"), "2050");
  EXPECT_EQ(browser->evaluate(cell + ".textContent.startsWith('\u2026' + " + e2e::jsonString(before.substr(60000 - 512, 512)) +
                              ")"),
            "true");
  // The change is marked, and the mark is seen.
  EXPECT_EQ(browser->evaluate(cell + ".querySelector('mark').textContent.startsWith(" +
                              e2e::jsonString(before.substr(60000, 8)) + ")"),
            "true");
  EXPECT_EQ(browser->evaluate("(() => { const m = " + cell + ".querySelector('mark'); const r = m.getBoundingClientRect();"
                              "return r.width > 0 && r.height > 0 && getComputedStyle(m).backgroundColor !== "
                              "getComputedStyle(m.parentElement).backgroundColor; })()"),
            "true");
  // Below the pair: what the two decode to.
  const std::string decoded = browser->evaluate("document.querySelector('#failures details tr.decoded').textContent");
  EXPECT_THAT(decoded, HasSubstr("PDF document, 60000 bytes, SHA-256 "));
  EXPECT_THAT(decoded, HasSubstr("first difference at byte 45000:"));
  EXPECT_THAT(decoded, HasSubstr("/Author (JO\xC3\x83O SILVA)"));
  EXPECT_EQ(browser->evaluate("document.querySelector('#failures details tr.decoded').offsetHeight > 50"), "true");
}

TEST_F(HtmlReportTest, ReplacesAnEarlierReportWholeAndLeavesNoTemporaryFile) {
  testsupport::writeTextFile(dir_.path() / "report.html", std::string(100000, 'x'));
  auto outcome = runCatalogue("[" + scriptedEntry("OK", "{}") + "]", {"-html", "report.html"});
  EXPECT_EQ(outcome.exitStatus, 0) << outcome.err;
  EXPECT_THAT(file("report.html"), StartsWith("<!DOCTYPE html>\n"));
  EXPECT_THAT(file("report.html"), HasSubstr("<title>testar: 0 failed, 1 passed</title>"));
  for (const auto& entry : fs::directory_iterator(dir_.path())) {
    EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();
  }
}

TEST_F(HtmlReportTest, AReportFolderThatIsMissingEndsTheRunBeforeAnyTest) {
  struct Case {
    const char* option;
    const char* path;
  };
  for (const Case& c : {Case{"-html", "reports/run.html"}, Case{"-junit", "reports/run.xml"}}) {
    SCOPED_TRACE(c.option);
    auto outcome = runCatalogue("[" + scriptedEntry("OK", "{}") + "]", {c.option, c.path});
    EXPECT_EQ(outcome.exitStatus, 1);
    const auto errors = testsupport::stripTimestamps(outcome.err);
    ASSERT_EQ(errors.size(), 1u) << outcome.err;
    EXPECT_THAT(errors[0], StartsWith(std::string("Cannot write the report ") + c.path + ": "));
    EXPECT_FALSE(exists("synthetic.log")) << "the run ended before its logs were made";
    EXPECT_EQ(requests(), 0);
  }
}

TEST_F(HtmlReportTest, AnInterruptedRunLeavesBothReportsOfTheTestsThatRan) {
  testsupport::writeTextFile(dir_.path() / "cat.json",
                             "[" + scriptedEntry("FIRST", "{}") + "," + scriptedEntry("BAD", "{\"error\":\"no\"}") +
                                 "," + e2e::scriptEntry("SLOW", "\"delayMs\":20000") + "," +
                                 scriptedEntry("LATER", "{}", ",\"expectedToFail\":true") + "]");
  testsupport::writeTextFile(dir_.path() / "report.xml", "the previous run's report");
  testsupport::RunOptions options = runOptions();
  std::jthread interrupter;
  bool slowWaited = false;
  options.onStarted = [&](long testar) {
    interrupter = std::jthread([this, testar, &slowWaited] {
      // Once SLOW is waiting for its answer: the stand-in has its request.
      slowWaited = signer_->waitForLogLine(R"(request: {"command":"sign","standin":{"delayMs":20000},"type":"text"})",
                                           std::chrono::seconds(30));
      ::kill(static_cast<pid_t>(testar), SIGINT);
    });
  };
  const auto started = std::chrono::steady_clock::now();
  auto outcome = testsupport::runTestar(
      {"-t", "cat.json", "-ws", portText(), "-junit", "report.xml", "-html", "report.html"}, options);
  interrupter.join();
  EXPECT_TRUE(slowWaited) << testing::PrintToString(signer_->logLines());
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(15));
  // Ctrl-C under Wine: STATUS_CONTROL_C_EXIT, of which Wine passes on the low byte.
  EXPECT_EQ(outcome.exitStatus, testsupport::testarUnderWine() ? (0xC000013A & 0xFF) : 128 + SIGINT) << outcome.err;

  testsupport::Element suite;
  const std::string xml = file("report.xml");
  ASSERT_TRUE(testsupport::parseXml(xml, suite)) << xml;
  EXPECT_TRUE(testsupport::validAgainstSchema(xml, testsupport::kJUnitSchema));
  EXPECT_EQ(suite.attributes["tests"], "4");
  EXPECT_EQ(suite.attributes["failures"], "1");
  EXPECT_EQ(suite.attributes["skipped"], "2");
  std::vector<std::string> cases;
  for (const testsupport::Element& c : suite.children) {
    std::string what = c.attributes.at("name") + " " + c.attributes.at("classname");
    for (const testsupport::Element& inside : c.children) {
      what += " " + inside.name;
      if (inside.name == "skipped") what += ": " + inside.attributes.at("message");
    }
    cases.push_back(what);
  }
  EXPECT_THAT(cases, ElementsAre("FIRST sign", "BAD sign failure", "SLOW sign skipped: not run: the run was interrupted",
                                 "LATER sign skipped: not run: the run was interrupted"));

  const std::string page = file("report.html");
  EXPECT_THAT(page, HasSubstr("<title>testar: 1 failed, 1 passed, 2 not run</title>"));
  EXPECT_THAT(page, HasSubstr("<p class=\"interrupted\">The run was interrupted: 2 tests did not run.</p>"));
  EXPECT_THAT(page, HasSubstr("<div class=\"s\"><span>SLOW</span><span>sign</span><span>Not run</span><span>not run: "
                              "the run was interrupted</span>"));
}

}  // namespace
