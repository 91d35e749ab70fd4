// The -run filter's compilation: what std::regex accepts, minus the numbers
// it would read with an integer overflow.
#include "config/id_filter.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>

namespace {

constexpr char kTooLarge[] = "A repetition count or back-reference number in the regular expression is too large.";

struct FilterCase {
  std::string pattern;
  bool compiles;
  std::string id;  ///< For a pattern that compiles: an id it must find.
};

TEST(RunFilterTest, LongNumbersAreRefusedOnlyWhereTheyAreReadAsIntegers) {
  const FilterCase cases[] = {
      // Read as integers: a back reference and the counts of a brace quantifier.
      {"(a)\\4444444444444444444444", false, ""},  // found by fuzzing: overflowed a long
      {"(a)\\1234567890", false, ""},
      // \cX takes the next character, a backslash included: the pairs after it shift.
      {"\\c\\\\\\\\4444444444444444444444", false, ""},  // found by fuzzing too
      {"a{12345678901}", false, ""},
      {"a{1,12345678901}", false, ""},
      {"a{4444444444444444444444,}", false, ""},
      // Nine digits still reach the library, which refuses or takes them itself.
      {"(a)\\1", true, "aa"},
      {"a{2,3}b", true, "xaab"},
      // Literal digits, however many, are no integers.
      {"12345678901234567890", true, "T-12345678901234567890-x"},
      {"a{1,2}12345678901234", true, "a12345678901234"},
      {"[{]12345678901234", true, "{12345678901234"},
      {"\\{12345678901234\\}", true, "{12345678901234}"},
      {"\\\\12345678901234", true, "\\12345678901234"},    // an escaped backslash, then digits
      // \c\ (which this library reads as a backslash), an escaped backslash, digits.
      {"\\c\\\\\\12345678901234", true, "\\\\12345678901234"},
  };
  for (const FilterCase& c : cases) {
    SCOPED_TRACE(c.pattern);
    common::Result<config::IdFilter> compiled = config::IdFilter::compile(c.pattern);
    ASSERT_EQ(compiled.ok(), c.compiles);
    if (compiled.ok()) {
      EXPECT_TRUE(compiled.value().matches(c.id));
    } else {
      EXPECT_EQ(compiled.error().message, kTooLarge);
    }
  }
}

TEST(RunFilterTest, LibraryRefusalsComeWithTheLibrarysReason) {
  for (const std::string pattern : {"(", "[a-", "a{2,1}"}) {
    SCOPED_TRACE(pattern);
    common::Result<config::IdFilter> compiled = config::IdFilter::compile(pattern);
    ASSERT_FALSE(compiled.ok());
    std::string reason;
    try {
      std::regex(pattern, std::regex::ECMAScript);
    } catch (const std::regex_error& e) {
      reason = e.what();
    }
    EXPECT_EQ(compiled.error().message, reason);
  }
}

}  // namespace
