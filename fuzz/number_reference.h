// A reference for the written forms of doubles (json::appendWireNumber and
// json::appendRenderedNumber), independent of the writers' own digit
// generation: digits from printf's correctly rounded "%.*e" and strtod.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace fuzzing {

/// A decimal d1.d2...dn x 10^exponent, with n >= 1, d1 != 0 and dn != 0
/// unless n == 1.
struct Decimal {
  bool negative = false;
  std::string digits;
  int exponent = 0;
};

/// The fewest correctly rounded digits that read back as `value` (finite, not
/// zero). A shorter decimal that is not the closest one can exist next to a
/// power of two; the caller allows for that.
inline Decimal referenceDigits(double value) {
  char text[64];
  for (int precision = 1;; ++precision) {
    std::snprintf(text, sizeof text, "%.*e", precision - 1, value);
    if (std::strtod(text, nullptr) == value || precision == 17) break;
  }
  Decimal d;
  const char* p = text;
  if (*p == '-') {
    d.negative = true;
    ++p;
  }
  for (; *p != 'e'; ++p) {
    if (*p != '.') d.digits.push_back(*p);
  }
  d.exponent = std::atoi(p + 1);
  while (d.digits.size() > 1 && d.digits.back() == '0') d.digits.pop_back();
  return d;
}

/// The decimal a number text written by either form stands for; empty digits
/// when the text is not such a number.
inline Decimal decimalOf(std::string_view text) {
  Decimal d;
  std::size_t i = 0;
  if (i < text.size() && text[i] == '-') {
    d.negative = true;
    ++i;
  }
  std::string all;  // every mantissa digit
  int pointAt = -1;
  for (; i < text.size() && text[i] != 'e'; ++i) {
    if (text[i] == '.') {
      pointAt = static_cast<int>(all.size());
    } else if (text[i] >= '0' && text[i] <= '9') {
      all.push_back(text[i]);
    } else {
      return Decimal{};
    }
  }
  if (pointAt < 0) pointAt = static_cast<int>(all.size());
  int exponent = i < text.size() ? std::atoi(std::string(text.substr(i + 1)).c_str()) : 0;
  const std::size_t first = all.find_first_not_of('0');
  if (first == std::string::npos) return Decimal{};
  d.digits = all.substr(first);
  while (d.digits.size() > 1 && d.digits.back() == '0') d.digits.pop_back();
  d.exponent = exponent + pointAt - static_cast<int>(first) - 1;
  return d;
}

/// The text of `d` by the writers' rules: plain for exponents in
/// [plainFrom, plainTo), else d[.ddd]e±X with X of at least the given digits.
inline std::string formatDecimal(const Decimal& d, int plainFrom, int plainTo, int minNegativeDigits,
                                 int minPositiveDigits) {
  std::string out = d.negative ? "-" : "";
  const int n = static_cast<int>(d.digits.size());
  const int x = d.exponent;
  if (x >= plainFrom && x < plainTo) {
    if (x < 0) return out + "0." + std::string(static_cast<std::size_t>(-x - 1), '0') + d.digits;
    if (x >= n - 1) return out + d.digits + std::string(static_cast<std::size_t>(x - n + 1), '0');
    return out + d.digits.substr(0, static_cast<std::size_t>(x + 1)) + "." + d.digits.substr(x + 1);
  }
  out += d.digits.substr(0, 1);
  if (n > 1) out += "." + d.digits.substr(1);
  std::string magnitude = std::to_string(std::abs(x));
  const int minDigits = x < 0 ? minNegativeDigits : minPositiveDigits;
  if (static_cast<int>(magnitude.size()) < minDigits) magnitude.insert(0, minDigits - magnitude.size(), '0');
  return out + "e" + (x < 0 ? "-" : "+") + magnitude;
}

/// Empty when `written` is the right form of `value` (finite, not zero) with
/// plain exponents in [plainFrom, plainTo); otherwise what is wrong.
inline std::string checkNumberForm(std::string_view written, double value, int plainFrom, int plainTo,
                                   int minNegativeDigits, int minPositiveDigits) {
  const Decimal d = decimalOf(written);
  if (d.digits.empty()) return "not a number text";
  if (formatDecimal(d, plainFrom, plainTo, minNegativeDigits, minPositiveDigits) != written) {
    return "not in the expected layout";
  }
  if (std::strtod(std::string(written).c_str(), nullptr) != value) return "does not read back as the value";
  const Decimal reference = referenceDigits(value);
  if (d.digits.size() > reference.digits.size()) return "not the shortest digits";
  if (d.digits.size() == reference.digits.size() && d.digits != reference.digits) return "not the closest digits";
  return "";
}

}  // namespace fuzzing
