/*
 * Writes a test suite as one JUnit XML document in a single string. junitXml() first counts the
 * failed and skipped cases, since the suite's opening tag carries the totals, then appends the
 * properties, the cases and the error output in that order. Case names pass through UniqueNames,
 * which reads all of them beforehand, so that a numbered name cannot clash with one further down.
 */
#include "report/junit_report.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <deque>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "report/xml_text.h"

namespace report {
namespace {

/// Room for the fixed text around one test case.
constexpr std::size_t kCaseMarkup = 160;

/// Seconds with exactly three decimals. std::to_chars ignores the locale.
void appendSeconds(std::string& out, double seconds) {
  if (!(seconds > 0) || !std::isfinite(seconds)) seconds = 0;  // negative zero too
  char digits[400];                                            // the largest double has 309 digits before the point
  const auto result = std::to_chars(digits, digits + sizeof digits, seconds, std::chars_format::fixed, 3);
  out.append(digits, result.ptr);
}

// Only value is escaped; name must be a valid XML name.
void appendAttribute(std::string& out, const char* name, std::string_view value) {
  out += ' ';
  out += name;
  out += "=\"";
  appendXmlAttribute(out, value);
  out += '"';
}

void appendCount(std::string& out, const char* name, std::size_t count) {
  appendAttribute(out, name, std::to_string(count));
}

void appendTime(std::string& out, double seconds) {
  out += " time=\"";
  appendSeconds(out, seconds);
  out += '"';
}

/// The name each case is written with, unique within the suite: a repeated
/// name gets " (2)", " (3)"... with the first number that gives a name no
/// case has.
class UniqueNames {
 public:
  // The views point into the cases' own strings, so the cases must outlive this object unchanged.
  explicit UniqueNames(const std::vector<JUnitCase>& cases) {
    taken_.reserve(cases.size());
    for (const JUnitCase& c : cases) taken_.insert(c.name);
  }

  std::string_view next(const std::string& name) {
    std::size_t& uses = uses_[name];
    if (++uses == 1) return name;
    // For the names "a", "a" and "a (2)", the second case finds "a (2)" taken by the third and
    // becomes "a (3)"; the third keeps its name.
    for (std::size_t n = uses;; ++n) {
      std::string candidate = name + " (" + std::to_string(n) + ")";
      if (taken_.count(candidate) != 0) continue;
      // Remembers the number given, so that the next repeat starts after it instead of trying all
      // the earlier ones again.
      uses = n;
      // A deque does not move its strings when it grows at the end, so the views in taken_ and
      // those already returned stay valid. In a vector they could dangle.
      made_.push_back(std::move(candidate));
      taken_.insert(made_.back());
      return made_.back();
    }
  }

 private:
  std::unordered_set<std::string_view> taken_;
  std::unordered_map<std::string_view, std::size_t> uses_;
  std::deque<std::string> made_;  // stable storage for the names made here
};

void appendCase(std::string& out, const JUnitCase& testCase, std::string_view name) {
  out += "  <testcase";
  appendAttribute(out, "name", name);
  appendAttribute(out, "classname", testCase.classname);
  appendTime(out, testCase.seconds);
  // A case with nothing inside closes its own tag.
  if (!testCase.failed && !testCase.skipped && testCase.output.empty()) {
    out += "/>\n";
    return;
  }
  out += ">\n";
  // A case marked both failed and skipped is written as failed only.
  if (testCase.failed) {
    out += "    <failure";
    appendAttribute(out, "message", testCase.message);
    appendAttribute(out, "type", testCase.type);
    if (testCase.body.empty()) {
      out += "/>\n";
    } else {
      out += '>';
      appendXmlText(out, testCase.body);
      out += "</failure>\n";
    }
  } else if (testCase.skipped) {
    out += "    <skipped";
    appendAttribute(out, "message", testCase.message);
    out += "/>\n";
  }
  if (!testCase.output.empty()) {
    out += "    <system-out>";
    appendXmlText(out, testCase.output);
    out += "</system-out>\n";
  }
  out += "  </testcase>\n";
}

/// The size of the document when nothing needs escaping.
std::size_t sizeHint(const JUnitSuite& suite) {
  std::size_t size = kCaseMarkup + suite.name.size() + suite.timestamp.size();
  for (const JUnitCase& c : suite.cases)
    size += kCaseMarkup + c.name.size() + c.classname.size() + c.message.size() + c.type.size() + c.body.size() +
            c.output.size();
  return size;
}

}  // namespace

std::string junitXml(const JUnitSuite& suite) {
  const auto failures = static_cast<std::size_t>(
      std::count_if(suite.cases.begin(), suite.cases.end(), [](const JUnitCase& c) { return c.failed; }));
  // Leaves out cases that also failed, as appendCase() does, so the totals match the elements
  // written and no case counts twice.
  const auto skipped = static_cast<std::size_t>(std::count_if(
      suite.cases.begin(), suite.cases.end(), [](const JUnitCase& c) { return c.skipped && !c.failed; }));
  std::string out;
  // Escaping can make the text longer than this; the string then grows by itself.
  out.reserve(sizeHint(suite));
  out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<testsuite";
  appendAttribute(out, "name", suite.name);
  appendCount(out, "tests", suite.cases.size());
  appendCount(out, "failures", failures);
  out += " errors=\"0\"";
  appendCount(out, "skipped", skipped);
  appendTime(out, suite.seconds);
  if (!suite.timestamp.empty()) appendAttribute(out, "timestamp", suite.timestamp);
  out += ">\n";
  if (!suite.properties.empty()) {
    out += "  <properties>\n";
    for (const JUnitProperty& property : suite.properties) {
      out += "    <property";
      appendAttribute(out, "name", property.name);
      appendAttribute(out, "value", property.value);
      out += "/>\n";
    }
    out += "  </properties>\n";
  }
  UniqueNames names(suite.cases);
  // next() must be called once per case, in order, because each call counts as a use of the name.
  for (const JUnitCase& testCase : suite.cases) appendCase(out, testCase, names.next(testCase.name));
  if (!suite.errorOutput.empty()) {
    out += "  <system-err>";
    appendXmlText(out, suite.errorOutput);
    out += "</system-err>\n";
  }
  out += "</testsuite>\n";
  return out;
}

}  // namespace report
