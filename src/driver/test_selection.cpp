/*
 * Picks tests by searching their ids with a regular expression and erases the others from the
 * caller's vector.
 */
#include "driver/test_selection.h"

#include "config/run_filter.h"

namespace driver {

bool idMatches(const std::string& id, const std::regex& expression) {
  try {
    // Matching can throw even though the expression compiled, for instance error_complexity or
    // error_stack, hence the try.
    return std::regex_search(id, expression);
  } catch (const std::regex_error&) {
    return false;  // too complex to match against this id: not selected
  }
}

void selectTests(std::vector<TestMessage>& messages, const std::string& filter) {
  if (filter.empty()) return;
  common::Result<std::regex> compiled = config::compileRunFilter(filter);
  if (!compiled.ok()) return;
  const std::regex& expression = compiled.value();
  std::erase_if(messages, [&](const TestMessage& message) { return !idMatches(message.ID, expression); });
}

}  // namespace driver
