// The one place where a test's verdict is decided.
#pragma once

#include <optional>

#include "requests/exchange_input.h"
#include "requests/outcomes.h"
#include "requests/verdict.h"

namespace requests {

/// The verdict of `test` from plain values: how its exchange ended, how many
/// messages the signer sent for it after its answer
/// (exchange.surplusMessages), and what the golden-file step did (none when
/// no golden mode is on). Nothing changes a verdict once it is judged.
///
/// An exchange that did not end with an answer gives its own kind (request
/// unreadable, failure, timeout, cancelled). An answer is judged by the golden
/// step when there is one (updated, not written, matches, not found,
/// differs), else by its `error` key against the test's expectation (success,
/// failure, expected failure, should have failed). A cancelled answer is
/// kExpectedCancellation when test.expect asks for it (expectsCancellation),
/// and is then checked as an answer. A verdict that passes becomes
/// kExpectationNotMet when exchange.unmetExpectations is not empty, then
/// kSignatureNotVerified when a signed output failed verification
/// (exchange.signatureFailures), then kTooSlow when exchange.answerTook
/// passed test.maxMs (when it is set), then kMoreThanOneAnswer when
/// exchange.surplusMessages > 0, or kTimeout
/// when the rest of what the signer sent for it did not come in time
/// (exchange.restUnknown): a pass must be proven. One that failed keeps its
/// kind. A golden mismatch of a test whose files a later test rewrites
/// (test.filesRewrittenLater) says so (Verdict::receivedFileRewritten).
Verdict judge(const ExchangeInput& test, const ExchangeOutcome& exchange,
              const std::optional<golden::GoldenOutcome>& golden);

}  // namespace requests
