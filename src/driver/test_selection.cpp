#include "driver/test_selection.h"

#include <regex>

namespace driver {

void selectTests(std::vector<TestMessage>& messages, const std::string& filter) {
  if (filter.empty()) return;
  std::regex expression;
  try {
    expression.assign(filter, std::regex::ECMAScript);
  } catch (const std::regex_error&) {
    return;
  }
  std::erase_if(messages, [&](const TestMessage& message) {
    try {
      return !std::regex_search(message.ID, expression);
    } catch (const std::regex_error&) {
      return true;  // too complex to match against this id: not selected
    }
  });
}

}  // namespace driver
