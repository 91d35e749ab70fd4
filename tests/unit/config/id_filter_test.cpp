// The id filter of -run and -accept: what Boost.Regex compiles, minus the
// numbers too long to be read as integers, matched so that no id exhausts
// the stack and line breaks read as in ECMAScript.
#include "config/id_filter.h"

#include <gtest/gtest.h>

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
      {"\\\\12345678901234", true, "\\12345678901234"},  // an escaped backslash, then digits
      // \c\ (control-backslash, U+001C), an escaped backslash, digits.
      {"\\c\\\\\\12345678901234", true, "\x1c\\12345678901234"},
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

TEST(RunFilterTest, LibraryRefusalsComeWithTheLibrarysReasonAndWhereItStopped) {
  const struct {
    std::string pattern;
    std::string reason;
  } cases[] = {
      {"(", "Unmatched marking parenthesis ( or \\(.  The error occurred while parsing the regular expression: "
            "'(>>>HERE>>>'."},
      {"[a-", "Unmatched [ or [^ in character class declaration.  The error occurred while parsing the regular "
              "expression: '[a->>>HERE>>>'."},
      {"a{2,1}", "Invalid content of repeat range.  The error occurred while parsing the regular expression: "
                 "'a{2,>>>HERE>>>1}'."},
      {"(a)\\2", "Found a backreference to a non-existant sub-expression.  The error occurred while parsing the "
                 "regular expression: '(a)\\2>>>HERE>>>'."},
      // A long expression is quoted only around the place.
      {std::string(300, 'x') + "(", "Unmatched marking parenthesis ( or \\(.  The error occurred while parsing "
                                    "the regular expression fragment: 'xxxxxxxxx(>>>HERE>>>'."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pattern);
    common::Result<config::IdFilter> compiled = config::IdFilter::compile(c.pattern);
    ASSERT_FALSE(compiled.ok());
    EXPECT_EQ(compiled.error().message, c.reason);
  }
}

TEST(RunFilterTest, LineBreaksInAnIdReadAsInECMAScript) {
  const struct {
    const char* pattern;
    std::string id;
    bool matches;
  } cases[] = {
      // ^ and $ hold only at the ends of the id, not at its line breaks.
      {"^B$", "A\nB", false},
      {"^A$", "A\nB", false},
      {"^A", "X\rA", false},
      {"A$", "A\n", false},
      {"^A\nB$", "A\nB", true},
      // . matches no line break.
      {"A.B", "A\nB", false},
      {"A.B", "A\rB", false},
      {"A.B", "A\tB", true},
      {"A[^x]B", "A\nB", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.pattern) + " on " + testing::PrintToString(c.id));
    common::Result<config::IdFilter> compiled = config::IdFilter::compile(c.pattern);
    ASSERT_TRUE(compiled.ok()) << compiled.message();
    EXPECT_EQ(compiled.value().matches(c.id), c.matches);
  }
}

/// "ABAB...", `length` characters.
std::string alternating(std::size_t length) {
  std::string id(length, 'A');
  for (std::size_t i = 1; i < length; i += 2) id[i] = 'B';
  return id;
}

// What no id may do: crash the harness. A matcher that recursed once per
// character overflowed an 8 MiB stack at 20,000 characters.
TEST(RunFilterTest, LongIdsNeverExhaustTheStack) {
  enum class Expected { kMatch, kNoMatch, kMatchOrGivenUp };
  const struct {
    const char* pattern;
    std::string suffix;  ///< After the alternating id.
    Expected expected;
  } cases[] = {
      // Each repetition leaves backtracking state behind: the library may give
      // up (not matched), but never crash.
      {"^(A|B)+$", "", Expected::kMatchOrGivenUp},
      {"^((A|B)+)+$", "", Expected::kMatchOrGivenUp},
      {"^((A)|(B))*$", "", Expected::kMatchOrGivenUp},
      {"^(AB|A)*$", "", Expected::kMatchOrGivenUp},
      {"^(?:(A)|(B)(?:x|))+$", "", Expected::kMatchOrGivenUp},
      // A giving up never makes a match of one that is not there.
      {"^(A|B)+$", "C", Expected::kNoMatch},
      {"^((A|B)+)+$", "C", Expected::kNoMatch},
      {"(A|B)*C", "", Expected::kNoMatch},
      {"(x+x+)+y", "", Expected::kNoMatch},
      // What needs no state per character is found however long the id.
      {"^(?:A|B)+$", "", Expected::kMatch},
      {"^A", "", Expected::kMatch},
      {"BC$", "C", Expected::kMatch},
      {"B$", "", Expected::kMatch},
  };
  for (const std::size_t length : {std::size_t{50'000}, std::size_t{1'000'000}}) {
    const std::string base = alternating(length);
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.pattern) + " on " + std::to_string(length) + " characters + \"" + c.suffix + "\"");
      common::Result<config::IdFilter> compiled = config::IdFilter::compile(c.pattern);
      ASSERT_TRUE(compiled.ok()) << compiled.message();
      const bool matched = compiled.value().matches(base + c.suffix);
      if (c.expected == Expected::kMatch) {
        EXPECT_TRUE(matched);
      } else if (c.expected == Expected::kNoMatch) {
        EXPECT_FALSE(matched);
      }
    }
  }
}

}  // namespace
