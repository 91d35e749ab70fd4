/*
 * Compares the two ways a double is written: the wire form for JSON output and the rendered form
 * for readable text. Both use the shortest digits that give the same double back, but they switch
 * to an exponent at different sizes.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "json/writer.h"

namespace {

struct NumberCase {
  double value;
  const char* wire;
  const char* rendered;
};

std::string wire(double value) {
  std::string out;
  json::appendWireNumber(out, value);
  return out;
}

std::string rendered(double value) {
  std::string out;
  json::appendRenderedNumber(out, value);
  return out;
}

TEST(NumberForms, ShortestDigitsInEachForm) {
  // The wire form stays plain from 0.000001 up to below 1e21, the rendered form from 0.0001 up to
  // below 1e6. Rendered exponents have at least two digits, so 1e-7 becomes 1e-07. Digits beyond
  // the shortest form turn into zeros: 123456789012345678 is written as 123456789012345680.
  const std::vector<NumberCase> cases = {
      {0.0, "0", "0"},
      {-0.0, "-0", "-0"},
      {1.0, "1", "1"},
      {-1.5, "-1.5", "-1.5"},
      {0.1, "0.1", "0.1"},
      {100, "100", "100"},
      {12345.678, "12345.678", "12345.678"},
      {123456, "123456", "123456"},
      {999999, "999999", "999999"},
      {1000000, "1000000", "1e+06"},
      {1234567, "1234567", "1.234567e+06"},
      {-1234567.5, "-1234567.5", "-1.2345675e+06"},
      {0.0001, "0.0001", "0.0001"},
      {0.00012345, "0.00012345", "0.00012345"},
      {0.00001, "0.00001", "1e-05"},
      {0.000001, "0.000001", "1e-06"},
      {9.99e-7, "9.99e-7", "9.99e-07"},
      {1e-7, "1e-7", "1e-07"},
      {1.5e-7, "1.5e-7", "1.5e-07"},
      {1.5e-10, "1.5e-10", "1.5e-10"},
      {1e20, "100000000000000000000", "1e+20"},
      {1e21, "1e+21", "1e+21"},
      {1.5e300, "1.5e+300", "1.5e+300"},
      {-1e-300, "-1e-300", "-1e-300"},
      {9007199254740992.0, "9007199254740992", "9.007199254740992e+15"},
      {123456789012345678.0, "123456789012345680", "1.2345678901234568e+17"},
      {5e-324, "5e-324", "5e-324"},
      {1.7976931348623157e308, "1.7976931348623157e+308", "1.7976931348623157e+308"},
  };
  for (const NumberCase& c : cases) {
    SCOPED_TRACE(c.wire);
    EXPECT_EQ(wire(c.value), c.wire);
    EXPECT_EQ(rendered(c.value), c.rendered);
  }
}

TEST(NumberForms, NonFiniteValuesStayWritable) {
  // No reader produces these; a value built in code still writes valid JSON.
  EXPECT_EQ(wire(std::numeric_limits<double>::infinity()), "null");
  // JSON has no token for infinity or NaN, hence null on the wire; the rendered form names them.
  EXPECT_EQ(wire(std::nan("")), "null");
  EXPECT_EQ(rendered(-std::numeric_limits<double>::infinity()), "-Inf");
  EXPECT_EQ(rendered(std::nan("")), "NaN");
}

}  // namespace
