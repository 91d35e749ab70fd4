#include "config/id_filter.h"

#include <boost/regex.hpp>

#include <exception>
#include <string>
#include <utility>

namespace config {

/// The compiled expression. The C++ locale's traits on every platform, so
/// that an expression reads the same on Windows as on Linux.
struct IdFilter::Expression {
  boost::basic_regex<char, boost::cpp_regex_traits<char>> regex;
};

namespace {

/// ECMAScript's reading of line breaks, which Boost's Perl-like defaults
/// differ from: ^ and $ match only at the ends of the id, and . matches no
/// line break.
constexpr boost::regex_constants::syntax_option_type kSyntax =
    boost::regex_constants::ECMAScript | boost::regex_constants::no_mod_m;
constexpr boost::regex_constants::match_flag_type kMatching = boost::regex_constants::match_not_dot_newline;

}  // namespace

namespace {

constexpr std::size_t kMaxDigits = 9;  // fits an int, whatever follows

bool isDigit(char c) { return c >= '0' && c <= '9'; }

/// The length of the run of digits at `at` in `text`.
std::size_t digitsAt(std::string_view text, std::size_t at) {
  std::size_t end = at;
  while (end < text.size() && isDigit(text[end])) ++end;
  return end - at;
}

/// Whether a number in `pattern` that the compiler reads as an integer (a back
/// reference, or a count of a brace quantifier outside a bracket expression)
/// has more than kMaxDigits digits: such a number is refused rather than read
/// however the library reads it. Escapes are followed as the compiler reads
/// them, so that a backslash is paired with the right character.
bool hasOverlongNumber(std::string_view pattern) {
  bool inBracket = false;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    const char c = pattern[i];
    if (c == '\\') {
      const char escaped = i + 1 < pattern.size() ? pattern[i + 1] : '\0';
      // \1 to \9 start a back reference that takes every digit after them.
      if (escaped >= '1' && escaped <= '9' && digitsAt(pattern, i + 1) > kMaxDigits) return true;
      // \cX takes the character after the c, whatever it is.
      i += escaped == 'c' ? 2 : 1;
    } else if (inBracket) {
      if (c == ']') inBracket = false;
    } else if (c == '[') {
      inBracket = true;
    } else if (c == '{') {
      for (std::size_t j = i + 1; j < pattern.size() && (isDigit(pattern[j]) || pattern[j] == ',');) {
        const std::size_t digits = digitsAt(pattern, j);
        if (digits > kMaxDigits) return true;
        j += digits == 0 ? 1 : digits;
      }
    }
  }
  return false;
}

}  // namespace

common::Result<IdFilter> IdFilter::compile(std::string_view pattern) {
  if (hasOverlongNumber(pattern)) {
    return common::Error{"A repetition count or back-reference number in the regular expression is too large."};
  }
  try {
    return IdFilter(std::make_shared<const Expression>(
        Expression{{pattern.begin(), pattern.end(), kSyntax}}));
  } catch (const boost::regex_error& e) {
    return common::Error{e.what()};
  } catch (const std::exception& e) {
    return common::Error{std::string("The regular expression could not be compiled: ") + e.what()};
  }
}

bool IdFilter::matches(const std::string& id) const {
  try {
    return boost::regex_search(id, expression_->regex, kMatching);
  } catch (const std::exception&) {
    return false;  // the library gave up on this id (too complex, or out of memory): not selected
  }
}

}  // namespace config
