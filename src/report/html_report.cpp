/*
 * Builds the whole report page as one string, from top to bottom. The constructor counts passed
 * and failed verdicts and picks the run problems to list, as the title in the head already shows
 * these numbers. write() then calls the section methods in page order, and they append to the
 * shared out_. A test is numbered by its place among the verdicts, counted from 1; failures() uses
 * that number as the id of a failed test's details and allTests() links to it, so both must count
 * alike. Ids, commands and descriptions are escaped on their way in, while fixed markup is
 * appended as it is.
 */
#include "report/html_report.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <string_view>
#include <vector>

#include "golden/file_names.h"
#include "report/content_hash.h"
#include "report/html_assets.h"
#include "report/html_text.h"
#include "report/verdict_tally.h"
#include "report/verdict_text.h"
#include "requests/evidence.h"
#include "text/utf8.h"

namespace report {

// The page falls back on this text when HtmlRun::notRunReason is empty. It is appended without
// escaping, so it must stay free of markup characters.
const char* const kNotRunReason = "not run: the run was interrupted";
const char* const kNotRunAfterFatalReason = "not run: the run ended on an error";

namespace {

using Kind = requests::Verdict::Kind;

/// Room for a passed test's row beside its texts.
constexpr std::size_t kRowMarkup = 96;
/// Rows of the table of all tests in one group.
constexpr std::size_t kRowsPerGroup = 500;

/// Seconds with three decimals and a point, whatever the locale.
void appendSeconds(std::string& out, double seconds) {
  // The negated comparison also catches NaN, which compares false with everything; infinity needs
  // the second test. All of these, and negative times, print as 0.000.
  if (!(seconds > 0) || !std::isfinite(seconds)) seconds = 0;
  // The largest double has 309 digits before the point; with the point and three decimals that
  // makes 313 characters, so to_chars cannot run out of room and its error code needs no check.
  char digits[400];
  const auto result = std::to_chars(digits, digits + sizeof digits, seconds, std::chars_format::fixed, 3);
  // to_chars writes no terminating zero, so the end of the text comes from result.ptr.
  out.append(digits, result.ptr);
}

// Keeps references to its four arguments, which must outlive it and stay unchanged meanwhile. One
// object writes one page.
class Page {
 public:
  Page(const HtmlRun& run, const std::vector<requests::Verdict>& verdicts, const EvidenceList& evidence,
       const std::vector<NotRunTest>& notRun)
      : run_(run), verdicts_(verdicts), evidence_(evidence), notRun_(notRun) {
    // Picks the counter to raise for each verdict. Tests that did not run have no verdict and are
    // counted from notRun_ where needed.
    for (const requests::Verdict& verdict : verdicts_) (verdict.passed() ? passed_ : failed_)++;
    // An interruption before the tests says so on its own line, as it always has.
    for (const RunProblem& problem : run_.problems) {
      // The pointers lead into run_.problems. A problem left out here is also missing from the
      // counts in the title and the totals, since those use problems_.size().
      if (problem.kind != RunProblem::Kind::kInterruptedBeforeTests) problems_.push_back(&problem);
    }
  }

  std::string write() {
    out_.reserve(sizeHint());
    head();
    out_ += "<body>\n<header>\n<h1>testar report</h1>\n";
    facts();
    totals();
    out_ += "</header>\n<main>\n";
    failures();
    commandTimes();
    allTests();
    out_ += "</main>\n<footer>Written by testar. A failed test shows at most ";
    out_ += std::to_string(requests::kEvidenceSize / 1024);
    out_ += " KiB of its request, response and diff, and strings of at most ";
    out_ += std::to_string(requests::kEvidenceLongestString);
    out_ += " bytes; ";
    text(run_.detailedLog);
    out_ += " has them whole.</footer>\n<script>";
    // Goes in byte for byte, with nothing between it and its tags: the policy in head() allows the
    // script by the hash of exactly this text, and one added line feed would make the browser
    // refuse it.
    out_ += kReportScript;
    out_ += "</script>\n</body>\n</html>\n";
    // out_ is a member, so a plain return would copy the whole page. The move leaves the object
    // spent, which is why write() may be called only once.
    return std::move(out_);
  }

 private:
  // An estimate that spares the string most of its regrowth. Escaping, excerpts and diffs are not
  // counted; when they need more room the string simply grows.
  std::size_t sizeHint() const {
    std::size_t size = 16384 + kReportStyle.size() + kReportScript.size();
    for (const requests::Verdict& v : verdicts_) {
      size += kRowMarkup + v.id.size() + v.command.size() + v.cause.size() + v.description.size();
      // A failed test's id is written twice, once in its details and once in its table row.
      if (!v.passed()) size += 2 * kRowMarkup + v.id.size() + v.cause.size() + v.detail.size();
    }
    for (const NotRunTest& t : notRun_) size += kRowMarkup + t.id.size() + t.command.size() + 40;
    return size;
  }

  // For element content. A link's target goes through appendHrefValue() instead, which also keeps
  // it from naming another scheme.
  void text(std::string_view value) { appendHtmlText(out_, value); }

  void head() {
    out_ += "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n";
    // Nothing but this page's own style and script; no fetch of any kind
    // (the favicon is an empty data: URL), no form, no base.
    out_ += "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; style-src ";
    // The hash must be taken from the same constant that is written between the style tags below,
    // or the page would lose its style.
    out_ += cspHashSource(kReportStyle);
    out_ += "; script-src ";
    out_ += cspHashSource(kReportScript);
    out_ += "; img-src data:; base-uri 'none'; form-action 'none'\">\n";
    out_ += "<meta name=\"referrer\" content=\"no-referrer\">\n";
    out_ += "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>testar: ";
    // With 2 failed, 10 passed and 1 not run, the title ends in "2 failed, 10 passed, 1 not run".
    // The failed and passed counts show even when zero, the other two parts only when there is
    // something to tell.
    out_ += std::to_string(failed_) + " failed, " + std::to_string(passed_) + " passed";
    if (!notRun_.empty()) out_ += ", " + std::to_string(notRun_.size()) + " not run";
    if (!problems_.empty()) out_ += ", " + problemCount();
    out_ += "</title>\n<link rel=\"icon\" href=\"data:,\">\n<style>";
    out_ += kReportStyle;
    out_ += "</style>\n</head>\n";
  }

  // Only value is escaped; name must be a literal without markup characters.
  void fact(const char* name, std::string_view value) {
    out_ += "<dt>";
    out_ += name;
    out_ += "</dt><dd>";
    text(value);
    out_ += "</dd>\n";
  }

  void facts() {
    out_ += "<dl class=\"run\">\n";
    fact("Started", run_.started);
    std::string duration;
    appendSeconds(duration, run_.seconds);
    fact("Duration", duration + " s");
    fact("Signer", run_.signer);
    fact("Catalogue", run_.catalogue);
    fact("Mode", run_.mode);
    if (!run_.filter.empty()) fact("Filter (-run)", run_.filter);
    out_ += "</dl>\n";
  }

  // Draws one stretch of the bar and moves x past it, so the parts must be drawn from left to
  // right with the same x and the same total. A count of zero draws nothing and returns before the
  // division.
  void barPart(const char* kind, std::size_t count, std::size_t& x, std::size_t total) {
    if (count == 0) return;
    // The bar is 1000 units wide, and adding half the total rounds to the nearest unit: 1 of 3
    // gives (1000 + 1) / 3 = 333 and 2 of 3 gives (2000 + 1) / 3 = 667. Each part is rounded by
    // itself, so three equal parts add up to 999.
    const std::size_t width = (count * 1000 + total / 2) / total;
    out_ += "<rect class=\"";
    out_ += kind;
    out_ += "\" x=\"" + std::to_string(x) + "\" y=\"0\" width=\"" + std::to_string(width) + "\" height=\"12\"/>";
    x += width;
  }

  void totals() {
    // Run problems are not tests and stay out of this sum.
    const std::size_t total = passed_ + failed_ + notRun_.size();
    out_ += "<p class=\"totals\" id=\"totals\"><span class=\"passed\">" + std::to_string(passed_) +
            " passed</span> \u00b7 <span class=\"failed\">" + std::to_string(failed_) + " failed</span>";
    if (!notRun_.empty()) out_ += " \u00b7 <span class=\"notrun\">" + std::to_string(notRun_.size()) + " not run</span>";
    out_ += " \u00b7 " + std::to_string(total) + " tests";
    if (!problems_.empty()) out_ += " \u00b7 <span class=\"failed\">" + problemCount() + "</span>";
    out_ += "</p>\n";
    out_ += "<svg class=\"bar\" viewBox=\"0 0 1000 12\" preserveAspectRatio=\"none\" aria-hidden=\"true\">";
    if (total > 0) {
      std::size_t x = 0;
      barPart("passed", passed_, x, total);
      barPart("failed", failed_, x, total);
      barPart("notrun", notRun_.size(), x, total);
    }
    out_ += "</svg>\n";
    if (!run_.pairingNotice.empty()) {
      out_ += "<p class=\"interrupted\">";
      text(run_.pairingNotice);
      out_ += ".</p>\n";
    }
    // An interruption takes precedence when both flags are set. Null means that neither is, and
    // then no line is written, whatever beforeTests says.
    const char* how = run_.interrupted ? "was interrupted" : run_.endedOnError ? "ended on an error" : nullptr;
    if (how != nullptr && run_.beforeTests) {
      out_ += std::string("<p class=\"interrupted\">The run ") + how + " before its tests started.</p>\n";
    } else if (how != nullptr) {
      out_ += std::string("<p class=\"interrupted\">The run ") + how + ": " + std::to_string(notRun_.size()) +
              (notRun_.size() == 1 ? " test" : " tests") + " did not run.</p>\n";
    }
  }

  // Shared by the title and the totals line, so that both word the count alike.
  std::string problemCount() const {
    return std::to_string(problems_.size()) + (problems_.size() == 1 ? " run problem" : " run problems");
  }

  /// Each problem of the run, before the failed tests, open.
  void runProblems() {
    std::size_t number = 0;
    for (const RunProblem* problem : problems_) {
      const RunProblemText texts = runProblemText(*problem);
      out_ += "<details class=\"failure\" id=\"problem-" + std::to_string(++number) +
              "\" open>\n<summary><span class=\"id\">";
      // A problem that belongs to no test is listed under the program's own name.
      text(texts.testId.empty() ? "testar" : texts.testId);
      out_ += "</span> <span class=\"verdict\">";
      out_ += texts.type;
      out_ += "</span> <span class=\"reason\">";
      text(oneLine(texts.reason));
      out_ += "</span></summary>\n";
      // The summary above has only oneLine() of the reason. A set-up failure repeats it in full
      // here, in a preformatted block that keeps its line breaks; the other kinds have nothing
      // below their summary.
      if (problem->kind == RunProblem::Kind::kSetUpFailure) {
        out_ += "<pre class=\"detail\">";
        text(texts.reason);
        out_ += "</pre>\n";
      }
      out_ += "</details>\n";
    }
  }

  /// The verdict column's text and the reason a test shows.
  static std::string reasonOf(const requests::Verdict& verdict, const VerdictText& texts) {
    if (!verdict.passed()) return texts.reason;
    // Of the passed verdicts only two kinds have something to show: an expected failure its
    // description, an updated golden file its name. The others leave the cell empty.
    if (verdict.kind == Kind::kExpectedFailure) return verdict.description;
    if (verdict.kind == Kind::kGoldenUpdated) return golden::goldenFileName(verdict.id);
    return {};
  }

  void failures() {
    // Run problems are listed in this section too, but the heading counts failed tests alone, so
    // it can read 0 above a problem.
    out_ += "<section id=\"failures\">\n<h2>Failed tests (" + std::to_string(failed_) + ")</h2>\n";
    runProblems();
    if (failed_ == 0) out_ += "<p class=\"note\">No test failed.</p>\n";
    std::size_t number = 0;
    bool first = true;
    for (const requests::Verdict& verdict : verdicts_) {
      // Counted before passed tests are skipped, so the number is the place among all verdicts: if
      // only the third test failed, its id is failure-3, not failure-1.
      ++number;
      if (verdict.passed()) continue;
      // The evidence list may be shorter than the verdicts, so the place is checked before the
      // lookup. With three verdicts and two entries, the third test gets null. The number counts
      // from 1 and the list from 0, hence the minus one.
      failure(verdict, number <= evidence_.size() ? evidence_[number - 1].get() : nullptr, number, first);
      first = false;
    }
    out_ += "</section>\n";
  }

  /// A failed test, open on its evidence (null: none kept) when it is the first one.
  void failure(const requests::Verdict& verdict, const requests::Evidence* evidence, std::size_t number, bool open) {
    // The parts follow a fixed order: description, file links, diff, story, response, request.
    // Those that need evidence are left out when it is null, and a closing note then names the log
    // to read.
    const VerdictText texts = verdictText(verdict);
    out_ += "<details class=\"failure\" id=\"failure-" + std::to_string(number) + (open ? "\" open>" : "\">") +
            "\n<summary><span class=\"id\">";
    text(verdict.id);
    out_ += "</span> <span class=\"command\">";
    text(verdict.command);
    out_ += "</span> <span class=\"verdict\">";
    out_ += texts.type;
    out_ += "</span> <span class=\"reason\">";
    text(oneLine(texts.reason));
    out_ += "</span> <span class=\"time\">";
    appendSeconds(out_, verdict.elapsed.count());
    out_ += " s</span></summary>\n";
    if (!verdict.description.empty()) {
      out_ += "<p class=\"description\">";
      text(verdict.description);
      out_ += "</p>\n";
    }
    if (evidence != nullptr) {
      // links() takes its paragraph back when it has no link to show, so no check is needed here.
      links(*evidence);
      if (!evidence->goldenDiff.empty()) goldenDiff(*evidence);
    }
    if (const std::string& story = texts.story; !story.empty()) {
      out_ += "<h3>What happened</h3>\n<pre class=\"detail\">";
      // The limit applies to the raw story, before escaping, so the text on the page can be
      // longer: each ampersand grows to five bytes. The note about the cut appears only if
      // something was really left out.
      const std::size_t shown = text::prefixLength(story, requests::kEvidenceDetailSize);
      text(std::string_view(story).substr(0, shown));
      if (shown < story.size()) out_ += "\n\u2026 (cut here)";
      out_ += "</pre>\n";
    }
    if (evidence != nullptr) {
      // A missing response and an empty one differ: the missing one gets the note, the empty one
      // an empty block.
      if (evidence->response) excerpt("Response", *evidence->response, "response");
      else out_ += "<h3>Response</h3>\n<p class=\"note\">No response was received.</p>\n";
      excerpt("Request", evidence->request, "request");
      if (evidence->cut) {
        out_ += "<p class=\"note\">Parts are left out here; ";
        text(run_.detailedLog);
        out_ += " has the whole exchange.</p>\n";
      }
    } else {
      out_ += "<p class=\"note\">The request and the response of this test are not in the report; ";
      text(run_.detailedLog);
      out_ += " has them.</p>\n";
    }
    out_ += "</details>\n";
  }

  // title and kind are written as they are and must be literals; body is escaped.
  void excerpt(const char* title, const std::string& body, const char* kind) {
    out_ += "<h3>";
    out_ += title;
    out_ += "</h3>\n<pre class=\"";
    out_ += kind;
    out_ += "\">";
    text(body);
    out_ += "</pre>\n";
  }

  void link(const std::string& path, const char* label) {
    // Calling an empty std::function throws, so a run without linkTo is caught first and treated
    // like a path that has no reference.
    const std::string reference = run_.linkTo ? run_.linkTo(path) : std::string();
    if (reference.empty()) return;
    out_ += "<a href=\"";
    appendHrefValue(out_, reference);
    out_ += "\">";
    out_ += label;
    out_ += ": ";
    text(path);
    out_ += "</a> ";
  }

  void links(const requests::Evidence& evidence) {
    // Two marks: before is where to cut back to, start is where the first link would begin. If the
    // size still equals start after all the calls, no link was written and the opened paragraph is
    // removed again.
    const std::size_t before = out_.size();
    out_ += "<p class=\"files\">";
    const std::size_t start = out_.size();
    // The golden file is linked only when there is a received file to hold against it.
    if (!evidence.goldenFile.empty() && !evidence.receivedFile.empty()) link(evidence.goldenFile, "golden file");
    if (!evidence.receivedFile.empty()) link(evidence.receivedFile, "received");
    for (const std::string& file : evidence.signedFiles) link(file, "signed file");
    if (out_.size() == start) {
      out_.resize(before);
      return;
    }
    out_ += "</p>\n";
  }

  /// A diff cell's line number and text, the part `change` names in a <mark>.
  void diffCell(std::size_t line, const std::string& content, const char* side, golden::ByteSpan change = {}) {
    out_ += "<td class=\"n";
    if (side != nullptr && line != 0) {
      out_ += ' ';
      out_ += side;
    }
    out_ += "\">";
    if (line != 0) out_ += std::to_string(line);
    out_ += "</td><td";
    if (side != nullptr && line != 0) {
      out_ += " class=\"";
      out_ += side;
      out_ += '"';
    }
    out_ += '>';
    const std::string_view all = content;
    // With the text "abcdef" and a change from 2 to 4, "ab" is plain, "cd" marked and "ef" plain.
    // The offsets count raw bytes, so the text is cut before it is escaped, and they must not
    // split a UTF-8 sequence, or its halves would show as replacement characters. An empty span,
    // as by default, or one that ends past the text marks nothing.
    if (change.begin < change.end && change.end <= all.size()) {
      text(all.substr(0, change.begin));
      out_ += "<mark>";
      text(all.substr(change.begin, change.end - change.begin));
      out_ += "</mark>";
      text(all.substr(change.end));
    } else {
      text(all);
    }
    out_ += "</td>";
  }

  void goldenDiff(const requests::Evidence& evidence) {
    out_ += "<h3>Golden file and response</h3>\n<table class=\"diff\"><colgroup><col class=\"n\"><col><col "
            "class=\"n\"><col></colgroup>\n<thead><tr><th colspan=\"2\">";
    text(evidence.goldenFile);
    out_ += "</th><th colspan=\"2\">";
    // A response that could not be kept beside the golden file has no path.
    text(evidence.receivedFile.empty() ? std::string_view("the response (not kept)") : evidence.receivedFile);
    out_ += "</th></tr></thead>\n<tbody>\n";
    for (const golden::DiffRow& row : evidence.goldenDiff) {
      switch (row.kind) {
        case golden::DiffRow::Kind::kGap:
          out_ += "<tr class=\"gap\"><td colspan=\"4\">\u22ef " + std::to_string(row.skipped) +
                  (row.skipped == 1 ? " unchanged line" : " unchanged lines") + "</td></tr>\n";
          // The gap row has closed itself, so the closing tag after the switch must be skipped.
          continue;
        case golden::DiffRow::Kind::kSame:
          out_ += "<tr class=\"same\">";
          diffCell(row.expectedLine, row.expected, nullptr);
          diffCell(row.actualLine, row.actual, nullptr);
          break;
        case golden::DiffRow::Kind::kChanged:
          out_ += "<tr class=\"changed\">";
          diffCell(row.expectedLine, row.expected, "del", row.expectedChange);
          diffCell(row.actualLine, row.actual, "add", row.actualChange);
          break;
        case golden::DiffRow::Kind::kDecoded:
          // A decoded row has no sides: its note runs across all four columns.
          out_ += "<tr class=\"decoded\"><td colspan=\"4\">";
          text(row.note);
          out_ += "</td>";
          break;
      }
      out_ += "</tr>\n";
    }
    out_ += "</tbody></table>\n";
  }

  /// The times of the tests that ran, per command in byte order of the
  /// commands: how many, the median, the 95th percentile (the nearest rank)
  /// and the slowest test, so that a slower signer shows between runs.
  void commandTimes() {
    if (verdicts_.empty()) return;
    // The map's order gives the byte order of the commands. Its keys are views of the verdicts'
    // own strings, which stay in place while the page is written.
    std::map<std::string_view, std::vector<std::size_t>> byCommand;
    // Keeps indexes rather than times, so that the slowest test can still be named after the times
    // are sorted.
    for (std::size_t i = 0; i < verdicts_.size(); ++i) byCommand[verdicts_[i].command].push_back(i);
    out_ += "<section id=\"times\">\n<h2>Times per command</h2>\n<table class=\"times\">\n<thead><tr>"
            "<th>Command</th><th>Tests</th><th>Median (s)</th><th>95th percentile (s)</th><th>Slowest</th>"
            "</tr></thead>\n<tbody>\n";
    // Reused for each command, so that its storage is not allocated anew every time.
    std::vector<double> times;
    for (const auto& [command, indexes] : byCommand) {
      times.clear();
      // A command enters the map together with its first test, so no list is empty; front() and
      // the ranks below rely on that.
      std::size_t slowest = indexes.front();
      for (std::size_t i : indexes) {
        times.push_back(verdicts_[i].elapsed.count());
        // The strict comparison keeps the earliest of several equally slow tests.
        if (verdicts_[i].elapsed > verdicts_[slowest].elapsed) slowest = i;
      }
      std::sort(times.begin(), times.end());
      const std::size_t n = times.size();
      // Five times give the one at index 2; four give the mean of those at index 1 and 2.
      const double median = n % 2 == 1 ? times[n / 2] : (times[n / 2 - 1] + times[n / 2]) / 2;
      // Adding 99 rounds 95 n / 100 up to the rank, and the minus one turns it into an index. For
      // n = 20 the rank is 1999 / 100 = 19, index 18; for n = 21 it is 2094 / 100 = 20, index 19;
      // for n = 1 it is 1, index 0.
      const double percentile95 = times[(95 * n + 99) / 100 - 1];
      out_ += "<tr><td>";
      if (command.empty()) {
        out_ += "<span class=\"note\">(none)</span>";
      } else {
        text(command);
      }
      out_ += "</td><td>" + std::to_string(n) + "</td><td>";
      appendSeconds(out_, median);
      out_ += "</td><td>";
      appendSeconds(out_, percentile95);
      out_ += "</td><td><span class=\"id\">";
      text(verdicts_[slowest].id);
      out_ += "</span> ";
      appendSeconds(out_, verdicts_[slowest].elapsed.count());
      out_ += " s</td></tr>\n";
    }
    out_ += "</tbody></table>\n</section>\n";
  }

  /// A row of the table of all tests: its kind's class and five cells.
  void rowStart(const char* kind) {
    out_ += "<div class=\"";
    out_ += kind;
    out_ += "\"><span>";
  }

  /// Starts a new group of rows every kRowsPerGroup rows: a browser lays out
  /// only the groups in view (content-visibility), so that a page of
  /// hundreds of thousands of tests opens in seconds.
  void nextRow(std::size_t index) {
    // Must be called before every row, with indexes that rise by one from 0. Index 0 only opens a
    // group, index 500 closes the first and opens the second, and the caller closes the last.
    if (index % kRowsPerGroup != 0) return;
    if (index != 0) out_ += "</div>\n";
    out_ += "<div class=\"rows\" role=\"rowgroup\">\n";
  }

  void allTests() {
    const std::size_t total = verdicts_.size() + notRun_.size();
    out_ += "<section id=\"tests\">\n<h2>All tests (" + std::to_string(total) + ")</h2>\n";
    // Starts hidden, since it does nothing until the script runs and shows it. The script finds
    // these elements by their ids, so an id changed here must change there too.
    out_ += "<div id=\"filter\" class=\"filter\" hidden><input type=\"search\" id=\"filter-text\" "
            "placeholder=\"Filter by id, command, verdict or reason\" aria-label=\"Filter\">"
            "<label><input type=\"checkbox\" id=\"show-passed\" checked> passed</label>"
            "<label><input type=\"checkbox\" id=\"show-failed\" checked> failed</label>";
    if (!notRun_.empty()) out_ += "<label><input type=\"checkbox\" id=\"show-notrun\" checked> not run</label>";
    out_ += "<span id=\"filter-count\"></span></div>\n";
    out_ += "<div class=\"tests\" id=\"test-table\" role=\"table\">\n<div class=\"head\" role=\"row\"><span>Id</span>"
            "<span>Command</span><span>Verdict</span><span>Reason</span><span>Time (s)</span></div>\n";
    std::size_t index = 0;
    for (const requests::Verdict& verdict : verdicts_) {
      // nextRow() gets the index from 0, and afterwards index is the test's number from 1, the one
      // failures() put into the id. The link below depends on this increment coming first.
      nextRow(index++);
      const bool passed = verdict.passed();
      const VerdictText texts = verdictText(verdict);
      rowStart(passed ? "p" : "f");
      if (!passed) out_ += "<a href=\"#failure-" + std::to_string(index) + "\">";
      text(verdict.id);
      if (!passed) out_ += "</a>";
      if (!verdict.description.empty()) {
        out_ += "<span class=\"d\">";
        text(verdict.description);
        out_ += "</span>";
      }
      out_ += "</span><span>";
      text(verdict.command);
      out_ += "</span><span>";
      out_ += texts.type;
      out_ += "</span><span>";
      text(oneLine(reasonOf(verdict, texts)));
      out_ += "</span><span>";
      appendSeconds(out_, verdict.elapsed.count());
      out_ += "</span></div>\n";
    }
    for (const NotRunTest& test : notRun_) {
      // The index runs on from the verdicts, so groups do not start afresh here. After 499
      // verdicts, the first of these tests fills the first group and the second opens a new one.
      nextRow(index++);
      rowStart("s");
      text(test.id);
      out_ += "</span><span>";
      text(test.command);
      out_ += "</span><span>Not run</span><span>";
      out_ += run_.notRunReason.empty() ? kNotRunReason : run_.notRunReason;
      out_ += "</span><span></span></div>\n";
    }
    // Closes the group that nextRow() left open; without rows none was opened.
    if (index != 0) out_ += "</div>\n";
    out_ += "</div>\n</section>\n";
  }

  const HtmlRun& run_;
  const std::vector<requests::Verdict>& verdicts_;
  const EvidenceList& evidence_;
  const std::vector<NotRunTest>& notRun_;
  std::vector<const RunProblem*> problems_;  ///< those the page lists
  std::size_t passed_ = 0;
  std::size_t failed_ = 0;
  std::string out_;
};

}  // namespace

// The Page is a temporary that ends with this statement, so its references never outlast the
// arguments.
std::string htmlReport(const HtmlRun& run, const std::vector<requests::Verdict>& verdicts,
                       const EvidenceList& evidence, const std::vector<NotRunTest>& notRun) {
  return Page(run, verdicts, evidence, notRun).write();
}

}  // namespace report
