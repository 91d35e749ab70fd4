// The two written forms of a double: the wire form (also used in golden
// files) and the detailed-log rendering. Both start from the shortest
// decimal digits that read back as the same double.
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

#include "json/writer.h"

namespace json {

namespace {

/// A finite non-zero double as its shortest round-trip digits d1 d2 ... dn
/// and the decimal exponent of d1: |value| = d1.d2...dn x 10^exponent.
struct ShortestDigits {
  char digits[24];
  int count = 0;
  int exponent = 0;
  bool negative = false;
};

ShortestDigits shortestDigits(double value) {
  // Scientific form with no precision gives the shortest round-trip digits:
  // "-d.ddde-XX".
  char text[64];
  const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::scientific);
  ShortestDigits out;
  const char* p = text;
  if (*p == '-') {
    out.negative = true;
    ++p;
  }
  for (; p < result.ptr && *p != 'e'; ++p) {
    if (*p != '.') out.digits[out.count++] = *p;
  }
  // p stands at 'e', followed by the exponent's sign and digits.
  const bool negativeExponent = p + 1 < result.ptr && p[1] == '-';
  int exponent = 0;
  for (p += 2; p < result.ptr; ++p) exponent = exponent * 10 + (*p - '0');
  out.exponent = negativeExponent ? -exponent : exponent;
  return out;
}

void appendPlain(std::string& out, const ShortestDigits& d) {
  if (d.negative) out.push_back('-');
  const int n = d.count;
  const int x = d.exponent;
  if (x < 0) {
    out.append("0.");
    out.append(static_cast<std::size_t>(-x - 1), '0');
    out.append(d.digits, static_cast<std::size_t>(n));
  } else if (x >= n - 1) {
    out.append(d.digits, static_cast<std::size_t>(n));
    out.append(static_cast<std::size_t>(x - (n - 1)), '0');
  } else {
    out.append(d.digits, static_cast<std::size_t>(x + 1));
    out.push_back('.');
    out.append(d.digits + x + 1, static_cast<std::size_t>(n - x - 1));
  }
}

/// d[.ddd]e±X, the exponent written with at least the given number of digits
/// for its sign.
void appendExponentForm(std::string& out, const ShortestDigits& d, int minNegativeDigits, int minPositiveDigits) {
  if (d.negative) out.push_back('-');
  out.push_back(d.digits[0]);
  if (d.count > 1) {
    out.push_back('.');
    out.append(d.digits + 1, static_cast<std::size_t>(d.count - 1));
  }
  out.push_back('e');
  out.push_back(d.exponent < 0 ? '-' : '+');
  const std::string magnitude = std::to_string(std::abs(d.exponent));
  const int minDigits = d.exponent < 0 ? minNegativeDigits : minPositiveDigits;
  if (static_cast<int>(magnitude.size()) < minDigits) {
    out.append(static_cast<std::size_t>(minDigits) - magnitude.size(), '0');
  }
  out.append(magnitude);
}

}  // namespace

void appendWireNumber(std::string& out, double value) {
  if (!std::isfinite(value)) {
    out.append("null");  // JSON has no form for these; no reader produces them
    return;
  }
  if (value == 0) {
    out.append(std::signbit(value) ? "-0" : "0");
    return;
  }
  const ShortestDigits d = shortestDigits(value);
  // Plain for magnitudes in [1e-6, 1e21).
  if (d.exponent >= -6 && d.exponent < 21) {
    appendPlain(out, d);
  } else {
    appendExponentForm(out, d, 1, 2);
  }
}

void appendRenderedNumber(std::string& out, double value) {
  if (std::isnan(value)) {
    out.append("NaN");
    return;
  }
  if (std::isinf(value)) {
    out.append(value > 0 ? "+Inf" : "-Inf");
    return;
  }
  if (value == 0) {
    out.append(std::signbit(value) ? "-0" : "0");
    return;
  }
  const ShortestDigits d = shortestDigits(value);
  // Plain for magnitudes in [1e-4, 1e6).
  if (d.exponent >= -4 && d.exponent < 6) {
    appendPlain(out, d);
  } else {
    appendExponentForm(out, d, 2, 2);
  }
}

}  // namespace json
