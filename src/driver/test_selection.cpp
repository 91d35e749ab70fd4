/*
 * Filters the catalogue in place by searching each id, so the filter "b" keeps "abc" and drops
 * "xyz".
 */
#include "driver/test_selection.h"

#include <regex>

#include "config/run_filter.h"

namespace driver {

void selectTests(std::vector<TestMessage>& messages, const std::string& filter) {
  if (filter.empty()) return;
  common::Result<std::regex> compiled = config::compileRunFilter(filter);
  if (!compiled.ok()) return;
  const std::regex& expression = compiled.value();
  std::erase_if(messages, [&](const TestMessage& message) {
    // Caught per entry, so one failed match drops that id and the others are still tested.
    try {
      return !std::regex_search(message.ID, expression);
    } catch (const std::regex_error&) {
      return true;  // too complex to match against this id: not selected
    }
  });
}

}  // namespace driver
