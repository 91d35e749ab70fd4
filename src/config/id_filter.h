// Choosing tests by their ids: the -run filter and the -accept filter are one
// kind of value, an ECMAScript regular expression matched anywhere in an id.
#pragma once

#include <memory>
#include <regex>
#include <string>
#include <string_view>

#include "common/result.h"

namespace config {

/// A compiled id filter. Copies share the compiled expression.
class IdFilter {
 public:
  /// Compiles `pattern` as an ECMAScript regular expression. Fails with the
  /// reason when the regular expression library refuses it, and also when a
  /// repetition count or a back-reference number has more than nine digits
  /// (the library would read it with an integer overflow).
  static common::Result<IdFilter> compile(std::string_view pattern);

  /// True when the expression matches `id` anywhere (a search, not a whole
  /// match). An id too complex for the library to match against counts as
  /// not matched.
  bool matches(const std::string& id) const;

 private:
  explicit IdFilter(std::shared_ptr<const std::regex> expression) : expression_(std::move(expression)) {}
  std::shared_ptr<const std::regex> expression_;
};

}  // namespace config
