#include "requests/judge.h"

#include <utility>

namespace requests {
namespace {

using Kind = Verdict::Kind;
using golden::GoldenOutcome;

/// An answer judged by its golden-file step.
Kind goldenKind(GoldenOutcome::Result result) {
  switch (result) {
    case GoldenOutcome::Result::kUpdated: return Kind::kGoldenUpdated;
    case GoldenOutcome::Result::kNotWritten: return Kind::kGoldenNotWritten;
    case GoldenOutcome::Result::kMatches: return Kind::kSuccess;
    case GoldenOutcome::Result::kNotFound: return Kind::kGoldenNotFound;
    case GoldenOutcome::Result::kDiffers: return Kind::kGoldenDiffers;
  }
  return Kind::kGoldenNotFound;
}

/// An answer judged by its `error` key against what the test expects.
Kind defaultKind(bool expectedToFail, bool hasError) {
  if (expectedToFail) return hasError ? Kind::kExpectedFailure : Kind::kShouldHaveFailed;
  return hasError ? Kind::kFailure : Kind::kSuccess;
}

/// What every answer is checked for once its kind is known: a verdict that
/// would pass fails on an unmet expectation (what the test itself asks of
/// its answer), then on a signed output that failed verification, then on a
/// slow answer, then on more messages than one answer, then on the rest of
/// what the signer sent not coming in time; one that failed keeps its kind.
Verdict checkedAnswer(Verdict verdict, const ExchangeInput& test, const ExchangeOutcome& exchange) {
  verdict.unmetExpectations = exchange.unmetExpectations;
  if (verdict.passed() && !verdict.unmetExpectations.empty()) verdict.kind = Kind::kExpectationNotMet;
  if (verdict.passed() && !exchange.signatureFailures.empty()) {
    verdict.kind = Kind::kSignatureNotVerified;
    verdict.signatureFailures = exchange.signatureFailures;
  }
  if (verdict.passed() && test.maxMs.count() > 0 && exchange.answerTook > test.maxMs) {
    verdict.kind = Kind::kTooSlow;
    verdict.maxMs = test.maxMs;
    verdict.answerTook = exchange.answerTook;
  }
  if (verdict.passed() && exchange.surplusMessages > 0) verdict.kind = Kind::kMoreThanOneAnswer;
  if (verdict.passed() && exchange.restUnknown) {
    // Nothing proves that this answer was the signer's only one.
    verdict.kind = Kind::kTimeout;
    verdict.timeLimit = exchange.timeLimit;
    verdict.detail = exchange.restDetail;
  }
  return verdict;
}

}  // namespace

Verdict judge(const ExchangeInput& test, const ExchangeOutcome& exchange,
              const std::optional<GoldenOutcome>& golden) {
  Verdict verdict;
  verdict.id = test.messageID;
  verdict.command = exchange.command;
  verdict.description = test.description;
  verdict.unaskedMessages = exchange.unaskedMessages;
  verdict.surplusMessages = exchange.surplusMessages;
  verdict.withoutBarrier = exchange.withoutBarrier;
  verdict.unwrittenSignedFiles = exchange.unwrittenSignedFiles;
  verdict.elapsed = exchange.elapsed;
  verdict.pairing = exchange.pairing;
  switch (exchange.ending) {
    case ExchangeOutcome::Ending::kRequestUnreadable:
      verdict.kind = Kind::kRequestUnreadable;
      break;
    case ExchangeOutcome::Ending::kFailed:
      verdict.kind = Kind::kFailure;
      break;
    case ExchangeOutcome::Ending::kTimedOut:
      verdict.kind = Kind::kTimeout;
      verdict.timeLimit = exchange.timeLimit;
      break;
    case ExchangeOutcome::Ending::kCancelled:
      if (test.expect != nullptr && expectsCancellation(*test.expect)) {
        verdict.kind = Kind::kExpectedCancellation;
        return checkedAnswer(std::move(verdict), test, exchange);
      }
      verdict.kind = Kind::kCancelled;
      break;
    case ExchangeOutcome::Ending::kAnswered:
      if (golden) {
        verdict.kind = goldenKind(golden->result);
        verdict.goldenPath = golden->path;
        if (golden->result == GoldenOutcome::Result::kNotWritten) verdict.cause = golden->problem;
        verdict.detail = golden->problem;
        verdict.receivedFileRewritten =
            golden->result == GoldenOutcome::Result::kDiffers && test.filesRewrittenLater;
        verdict.receivedNotKept = golden->notKept;
      } else {
        verdict.kind = defaultKind(test.expectedToFail, exchange.error.has_value());
        if (verdict.kind == Kind::kFailure) verdict.error = exchange.error;
      }
      return checkedAnswer(std::move(verdict), test, exchange);
  }
  verdict.cause = exchange.cause;
  verdict.detail = exchange.detail;
  return verdict;
}

}  // namespace requests
