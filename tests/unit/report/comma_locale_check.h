// What the locale tests of both platforms check once a locale whose decimal
// separator is a comma is in effect: that it is (for C and C++ formatting),
// and that the JUnit report's times keep their decimal point.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>

#include "report/junit_report.h"

namespace report::testing_locale {

inline void expectTimesWithAPoint() {
  char formatted[16];
  std::snprintf(formatted, sizeof formatted, "%.1f", 1.5);
  ASSERT_STREQ(formatted, "1,5") << "the locale is not in effect";
  std::ostringstream stream;
  stream << 1.5;
  ASSERT_EQ(stream.str(), "1,5");

  JUnitSuite suite;
  suite.seconds = 1234.5;
  JUnitCase testCase;
  testCase.name = "T1";
  testCase.seconds = 0.25;
  suite.cases.push_back(testCase);
  const std::string xml = junitXml(suite);
  EXPECT_NE(
      xml.find("<testsuite name=\"testar\" tests=\"1\" failures=\"0\" errors=\"0\" skipped=\"0\" time=\"1234.500\">"),
      std::string::npos)
      << xml;
  EXPECT_NE(xml.find("<testcase name=\"T1\" classname=\"\" time=\"0.250\"/>"), std::string::npos) << xml;
}

}  // namespace report::testing_locale
