/*
 * Builds the report by appending to a single string in document order: declaration, suite
 * attributes, then the cases one by one. Values from the suite and its cases pass through the
 * escaping writers of xml_text.h, while attribute names and the literal markup go in raw and so
 * must already be valid XML. No state outlives a call.
 */
#include "report/junit_report.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>

#include "report/xml_text.h"

namespace report {
namespace {

/// Room for the fixed text around one test case.
constexpr std::size_t kCaseMarkup = 160;

/// Seconds with exactly three decimals. std::to_chars ignores the locale.
void appendSeconds(std::string& out, double seconds) {
  // The negated test also catches NaN, which compares false with everything.
  if (!(seconds > 0) || !std::isfinite(seconds)) seconds = 0;  // negative zero too
  char digits[400];                                            // the largest double has 309 digits before the point
  // At most 309 digits, a point and three decimals, 313 characters, so the buffer cannot run out
  // and result.ec needs no test.
  const auto result = std::to_chars(digits, digits + sizeof digits, seconds, std::chars_format::fixed, 3);
  out.append(digits, result.ptr);
}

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

void appendCase(std::string& out, const JUnitCase& testCase) {
  out += "  <testcase";
  appendAttribute(out, "name", testCase.name);
  appendAttribute(out, "classname", testCase.classname);
  appendTime(out, testCase.seconds);
  // A passed case ends here; its message, type and body are ignored even when filled.
  if (!testCase.failed) {
    out += "/>\n";
    return;
  }
  out += ">\n    <failure";
  appendAttribute(out, "message", testCase.message);
  appendAttribute(out, "type", testCase.type);
  // An empty body closes the failure element itself, but the testcase element still needs its end
  // tag below.
  if (testCase.body.empty()) {
    out += "/>\n";
  } else {
    out += '>';
    appendXmlText(out, testCase.body);
    out += "</failure>\n";
  }
  out += "  </testcase>\n";
}

/// The size of the document when nothing needs escaping.
std::size_t sizeHint(const JUnitSuite& suite) {
  // The first kCaseMarkup covers the suite's own markup. Escaping can outgrow the estimate, which
  // costs a reallocation and nothing else.
  std::size_t size = kCaseMarkup + suite.name.size() + suite.timestamp.size();
  for (const JUnitCase& c : suite.cases)
    size += kCaseMarkup + c.name.size() + c.classname.size() + c.message.size() + c.type.size() + c.body.size();
  return size;
}

}  // namespace

std::string junitXml(const JUnitSuite& suite) {
  // Counted ahead of the loop because the attribute stands before the first case in the output.
  const auto failures = static_cast<std::size_t>(
      std::count_if(suite.cases.begin(), suite.cases.end(), [](const JUnitCase& c) { return c.failed; }));
  std::string out;
  out.reserve(sizeHint(suite));
  out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<testsuite";
  appendAttribute(out, "name", suite.name);
  appendCount(out, "tests", suite.cases.size());
  appendCount(out, "failures", failures);
  out += " errors=\"0\" skipped=\"0\"";
  appendTime(out, suite.seconds);
  if (!suite.timestamp.empty()) appendAttribute(out, "timestamp", suite.timestamp);
  out += ">\n";
  for (const JUnitCase& testCase : suite.cases) appendCase(out, testCase);
  out += "</testsuite>\n";
  return out;
}

}  // namespace report
