/*
 * Checks that an id made into a literal regular expression matches that id alone, and that the
 * printed accept command carries such an expression through shell quoting.
 */
#include "golden/log_entries.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/id_filter.h"

namespace {

TEST(AcceptCommandTest, TheExpressionMatchesTheIdAndNothingElse) {
  const std::vector<std::string> ids = {
      "PDF-1", "a.b", "x+y*z?", "(group)|[set]{2}", "^anchored$", "back\\slash", "sub/T1", "caf\xC3\xA9", "",
  };
  for (const std::string& id : ids) {
    SCOPED_TRACE(id);
    // The anchors reject longer ids; for the empty id the expression is "^$".
    common::Result<config::IdFilter> expression = config::IdFilter::compile("^" + golden::regexLiteral(id) + "$");
    ASSERT_TRUE(expression.ok()) << expression.message();
    EXPECT_TRUE(expression.value().matches(id));
    EXPECT_FALSE(expression.value().matches(id + "x"));
    EXPECT_FALSE(expression.value().matches("x" + id));
  }
  // "a.b" must not match "axb", as an unescaped dot would.
  EXPECT_FALSE(config::IdFilter::compile("^" + golden::regexLiteral("a.b") + "$").value().matches("axb"));
}

// A single quote cannot stand inside single quotes, so it is written as `'\''`: close, escaped
// quote, reopen.
TEST(AcceptCommandTest, QuotesForTheShell) {
  EXPECT_EQ(golden::acceptCommand("PDF-1"), "testar -accept '^PDF-1$'");
  EXPECT_EQ(golden::acceptCommand("v1.2 (b)"), R"(testar -accept '^v1\.2 \(b\)$')");
  EXPECT_EQ(golden::acceptCommand("it's"), R"(testar -accept '^it'\''s$')");
}

}  // namespace
