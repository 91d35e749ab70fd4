/*
 * Narrows the test list in place to the ids that the filter matches, leaving the list whole when
 * there is no usable filter.
 */
#include "driver/run_selection.h"

#include "config/id_filter.h"

namespace driver {

void selectTests(std::vector<TestMessage>& messages, const std::string& filter) {
  if (filter.empty()) return;
  common::Result<config::IdFilter> compiled = config::IdFilter::compile(filter);
  if (!compiled.ok()) return;
  const config::IdFilter& ids = compiled.value();
  std::erase_if(messages, [&](const TestMessage& message) { return !ids.matches(message.ID); });
}

}  // namespace driver
