#include "json/number_parse.h"

#include <charconv>
#include <cstdint>
#include <string>
#include <system_error>

namespace json::detail {

namespace {

/// True when the number (grammar-checked text) is below one in magnitude and
/// not zero: its first significant digit stands after the decimal point once
/// the exponent is applied. Tells an underflow from an overflow.
bool isBelowOne(std::string_view text) {
  std::size_t i = 0;
  if (i < text.size() && text[i] == '-') ++i;
  const std::size_t integerStart = i;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
  const std::size_t integerDigits = i - integerStart;
  const bool integerIsZero = integerDigits == 1 && text[integerStart] == '0';

  std::int64_t leadExponent = 0;  // decimal exponent of the first significant digit, before `e`
  bool significant = !integerIsZero;
  if (significant) leadExponent = static_cast<std::int64_t>(integerDigits) - 1;
  if (i < text.size() && text[i] == '.') {
    ++i;
    std::int64_t place = -1;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, --place) {
      if (!significant && text[i] != '0') {
        significant = true;
        leadExponent = place;
      }
    }
  }
  if (!significant) return false;  // zero never leaves the range

  std::int64_t exponent = 0;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    constexpr std::int64_t kSaturation = std::int64_t{1} << 40;  // far past any double
    for (; i < text.size(); ++i) {
      if (exponent < kSaturation) exponent = exponent * 10 + (text[i] - '0');
    }
    if (negative) exponent = -exponent;
  }
  return leadExponent + exponent < 0;
}

}  // namespace

common::Result<double> parseDouble(std::string_view text) {
  double value = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (ec == std::errc() && ptr == end) return value;
  if (ec == std::errc::result_out_of_range) {
    // The standard leaves `value` untouched here, for an underflow as for an
    // overflow; the digits tell which one it was.
    if (isBelowOne(text)) return text.front() == '-' ? -0.0 : 0.0;
    constexpr std::size_t kShown = 40;
    const std::string shown = text.size() <= kShown ? std::string(text) : std::string(text.substr(0, kShown)) + "...";
    return common::Error{"number " + shown + " is out of the range of a double"};
  }
  return common::Error{"invalid number " + std::string(text)};
}

}  // namespace json::detail
