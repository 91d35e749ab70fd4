/*
 * Checks the two text helpers behind golden-file comparison: folding CR LF pairs into line feeds,
 * and building the command that accepts one test by its id. For the command, an id is escaped to a
 * regex literal, anchored with ^ and $, and then quoted for the shell; the tests follow it through
 * these steps.
 */
#include "requests/golden_comparison.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "config/run_filter.h"

namespace {

TEST(ReadCrLfAsLfTest, TurnsOnlyCrLfPairsIntoLineFeeds) {
  struct Case {
    std::string text;
    std::string read;
  };
  const std::vector<Case> cases = {
      {"", ""},
      {"{\n}\n", "{\n}\n"},
      {"{\r\n  \"a\": 1\r\n}\r\n", "{\n  \"a\": 1\n}\n"},
      {"a\r\nb\nc\r\n", "a\nb\nc\n"},
      // A carriage return not before a line feed stays, so the file still differs.
      {"a\rb\n", "a\rb\n"},
      {"a\r\r\n", "a\r\n"},
      {"a\r", "a\r"},
      {"\r\n\r\n", "\n\n"},
  };
  for (const Case& c : cases) {
    std::string text = c.text;
    requests::readCrLfAsLf(text);
    // PrintToString shows \r and \n as escapes, so a failing case can be recognised even when it
    // differs from another in line breaks alone.
    EXPECT_EQ(text, c.read) << testing::PrintToString(c.text);
  }
}

TEST(AcceptCommandTest, TheExpressionMatchesTheIdAndNothingElse) {
  const std::vector<std::string> ids = {
      "PDF-1", "a.b", "x+y*z?", "(group)|[set]{2}", "^anchored$", "back\\slash", "sub/T1", "caf\xC3\xA9", "",
  };
  for (const std::string& id : ids) {
    SCOPED_TRACE(id);
    common::Result<std::regex> expression = config::compileRunFilter("^" + requests::regexLiteral(id) + "$");
    ASSERT_TRUE(expression.ok()) << expression.message();
    EXPECT_TRUE(std::regex_search(id, expression.value()));
    // The added character after the id tests the $ anchor, the one before it tests ^. For the
    // empty id the expression has to accept the empty text and still refuse "x".
    EXPECT_FALSE(std::regex_search(id + "x", expression.value()));
    EXPECT_FALSE(std::regex_search("x" + id, expression.value()));
  }
  // "a.b" must not match "axb", as an unescaped dot would.
  EXPECT_FALSE(std::regex_search("axb", config::compileRunFilter("^" + requests::regexLiteral("a.b") + "$").value()));
}

TEST(AcceptCommandTest, QuotesForTheShell) {
  EXPECT_EQ(requests::acceptCommand("PDF-1"), "testar -accept '^PDF-1$'");
  EXPECT_EQ(requests::acceptCommand("v1.2 (b)"), R"(testar -accept '^v1\.2 \(b\)$')");
  // A single quote cannot be escaped inside single quotes in a POSIX shell. The quoted text is
  // therefore closed, \' added and the quotes opened again: '^it', \' and 's$' join to ^it's$.
  EXPECT_EQ(requests::acceptCommand("it's"), R"(testar -accept '^it'\''s$')");
}

}  // namespace
