// Choosing tests by their ids: the -run filter and the -accept filter are one
// kind of value, an ECMAScript regular expression matched anywhere in an id.
//
// The matcher keeps its backtracking state on the heap, within a fixed bound,
// so that no id, however long, and no expression can exhaust the stack: an id
// the matcher gives up on is simply not matched.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "common/result.h"

namespace config {

/// A compiled id filter. Copies share the compiled expression.
class IdFilter {
 public:
  /// Compiles `pattern` as an ECMAScript regular expression (Boost.Regex's
  /// reading of it, which takes Perl's extensions too). Fails with the
  /// library's own reason when it refuses the expression, and also when a
  /// repetition count or a back-reference number has more than nine digits.
  static common::Result<IdFilter> compile(std::string_view pattern);

  /// True when the expression matches `id` anywhere (a search, not a whole
  /// match). An id the library gives up on (its bounds on backtracking
  /// memory and on matching steps, or memory running out) counts as not
  /// matched.
  bool matches(const std::string& id) const;

 private:
  struct Expression;
  explicit IdFilter(std::shared_ptr<const Expression> expression) : expression_(std::move(expression)) {}
  std::shared_ptr<const Expression> expression_;
};

}  // namespace config
