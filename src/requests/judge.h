// The one place where a test's verdict is decided.
#pragma once

#include <optional>

#include "requests/outcomes.h"
#include "requests/test_input.h"
#include "requests/verdict.h"

namespace requests {

/// The verdict of `test` from plain values: how its exchange ended, how many
/// messages the signer sent for it after its answer (`surplusMessages`), and
/// what the golden-file step did (none when no golden mode is on).
///
/// An exchange that did not end with an answer gives its own kind (request
/// unreadable, failure, timeout, cancelled). An answer is judged by the golden
/// step when there is one (updated, not written, matches, not found,
/// differs), else by its `error` key against the test's expectation (success,
/// failure, expected failure, should have failed). A verdict that passes
/// becomes kMoreThanOneAnswer when `surplusMessages` > 0, or kTimeout when
/// the rest of what the signer sent for it did not come in time
/// (exchange.restUnknown): a pass must be proven. One that failed keeps its
/// kind. elapsed is left for the caller.
Verdict judge(const TestInput& test, const ExchangeOutcome& exchange, int surplusMessages,
              const std::optional<GoldenOutcome>& golden);

}  // namespace requests
