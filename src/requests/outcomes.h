// What the steps of one test found, as plain values, before anything is
// judged: how the exchange ended (here) and what the golden-file step did
// (golden/outcome.h). requests::judge (judge.h) decides the verdict from them.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "golden/outcome.h"
#include "requests/verdict.h"

namespace requests {

/// How the exchange of one test ended.
struct ExchangeOutcome {
  enum class Ending {
    kAnswered,           ///< One JSON response was read (and not cancelled).
    kCancelled,          ///< The response's actionCanceled is true.
    kTimedOut,           ///< The read deadline passed.
    kFailed,             ///< The connection failed, or what came is no response (`cause`).
    kRequestUnreadable,  ///< The request is not valid JSON (`cause`); nothing was sent.
  };
  Ending ending = Ending::kFailed;
  std::string command;               ///< The request's command ("" when it has none).
  std::optional<std::string> error;  ///< kAnswered: the rendering of the response's `error`, when it has the key.
  std::string cause;                 ///< kFailed, kRequestUnreadable: what went wrong, in a few words.
  std::string detail;                ///< Not answered: the detailed log's account.
  std::chrono::seconds timeLimit{};  ///< kTimedOut, restUnknown: the limit that passed.
  int unaskedMessages = 0;           ///< Messages discarded before the request went out.
  bool withoutBarrier = false;       ///< The connection runs without barriers: its signer answers no pings.
  /// After the answer, the read deadline passed before all that the signer
  /// sent for the request was in (the barrier's pong, or a message still
  /// arriving): whether it sent more is unknown. `restDetail` says why.
  bool restUnknown = false;
  std::string restDetail;
  int surplusMessages = 0;       ///< Messages discarded after the answer: sent for it, never judged.
  int unwrittenSignedFiles = 0;  ///< Signed files of the answer that could not be written.
  std::chrono::duration<double> elapsed{};  ///< From the start of the exchange to its judging.
  Pairing pairing = Pairing::kNoAnswer;      ///< What pairs the answer with the request.
  /// kAnswered, with verification on: the signed outputs that failed it, in order.
  std::vector<SignatureFailure> signatureFailures;
  /// kAnswered, kCancelled: the test's expectations that the answer did not meet.
  std::vector<UnmetExpectation> unmetExpectations;
  std::chrono::duration<double> answerTook{};  ///< kAnswered, kCancelled: from the request sent to the answer read.
};

}  // namespace requests
