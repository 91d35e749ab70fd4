// The JUnit XML report of a run, the test report format CI servers read.
//
// One <testsuite> for the run, one <testcase> per test, a <failure> in each
// failed one, a <skipped> in each one that did not run. The document is well-formed XML whatever bytes the ids,
// commands and reasons hold (see xml_text.h), and it is built in one pass in
// time linear in their size.
#pragma once

#include <string>
#include <vector>

namespace report {

/// One test of the run.
struct JUnitCase {
  std::string name;       ///< the test's id
  std::string classname;  ///< the request's command (may be empty)
  double seconds = 0;     ///< time the test took
  bool failed = false;
  bool skipped = false;   ///< not run (never also failed)
  std::string message;    ///< failed or skipped: the one-line reason
  std::string type;       ///< failed: the verdict kind ("Failure", "Timeout", "Cancelled", ...)
  std::string body;       ///< failed: the detailed reason (may be long, multi-line)
  std::string output;     ///< what the case's <system-out> says (left out when empty)
};

/// A property of the run, as CI servers show them beside the suite.
struct JUnitProperty {
  std::string name;
  std::string value;
};

/// The whole run.
struct JUnitSuite {
  std::string name = "testar";
  double seconds = 0;     ///< the whole run
  std::string timestamp;  ///< local start time, e.g. "2026-12-16T05:23:43"; left out when empty
  std::vector<JUnitProperty> properties;  ///< left out when empty
  std::vector<JUnitCase> cases;
  std::string errorOutput;  ///< what the suite's <system-err> says (left out when empty)
};

/// The whole document: the XML declaration, then
/// <testsuite name tests failures errors="0" skipped time timestamp>
/// holding <properties> with a <property name value/> for each property
/// (when there are any), one <testcase name classname time> per case in
/// order, then <system-err> with the suite's error output (when any), with
/// <failure message type>body</failure> inside a failed one (every failed
/// test is a failure, never an error), <skipped message/> inside a skipped
/// one, then <system-out>output</system-out> when the case has output.
/// `tests`, `failures` and `skipped` are counted from the cases. Names are
/// unique within the document: the second case named N becomes "N (2)", the
/// third "N (3)" and so on, past any name already taken. Times are seconds
/// with three decimals and a point, whatever the locale ("0.012"); a negative
/// or non-finite time is written as "0.000".
std::string junitXml(const JUnitSuite& suite);

}  // namespace report
