// The verdict of one test, as a value: what was decided (the kind) and the
// plain facts that every text showing it is made of. requests::judge decides
// it; report::verdictText alone turns it into text (the synthetic and console
// line, the reason in the list of failed tests and in the JUnit report).
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace requests {

/// What pairs a test's answer with its request.
enum class Pairing {
  kNoAnswer,             ///< No answer was read: nothing to pair.
  kByBarrier,            ///< The pong of the ping behind the request came after the answer, in order.
  kByCorrelation,        ///< The answer carries the request's value (-correlate).
  kBySettle,             ///< No proof; nothing further came within -settle after the answer.
  kUnprovenPingsAhead,   ///< Not proven: the signer answers pings before it answers requests.
  kUnprovenNoPings,      ///< Not proven: no pong could mark the end of the answer.
};

/// A signed output that failed verification (-verify).
struct SignatureFailure {
  std::string file;    ///< The signed output file's path.
  std::string check;   ///< The check that failed: "decoding", "content", "certificate", ...
  std::string reason;  ///< Why, in a few words.
  bool operator==(const SignatureFailure&) const = default;
};

/// One expectation of a test's `expect` that its answer did not meet, as
/// plain facts (report::verdictText words them).
struct UnmetExpectation {
  std::string path;      ///< Where: the path as written, a "*" replaced by the element's key or index.
  std::string expected;  ///< What it asked: "a text matching /PIN/", "a count of 3", "\"ok\"", ...
  std::string came;      ///< What came there, short (a value cut to a line, "nothing", "a count of 2").
  bool operator==(const UnmetExpectation&) const = default;
};

struct Verdict {
  /// What the verdict is; passed() tells the passing kinds.
  enum class Kind {
    kSuccess,             ///< Answered without an error, as expected (or as its golden file).
    kExpectedFailure,     ///< Answered with an error, as the test expected.
    kGoldenUpdated,       ///< Update mode recorded the answer.
    kFailure,             ///< Answered with an error (`error`), or the exchange failed (`cause`).
    kRequestUnreadable,   ///< The request is not valid JSON (`cause`); nothing was sent.
    kShouldHaveFailed,    ///< Answered without the error the test expected.
    kTimeout,             ///< No whole answer within `timeLimit`.
    kCancelled,           ///< Answered with actionCanceled true.
    kGoldenNotFound,      ///< Golden test mode found no golden file at `goldenPath`.
    kGoldenDiffers,       ///< The answer differs from the golden file at `goldenPath`.
    kGoldenNotWritten,    ///< Update mode could not write the golden file (`cause`).
    kMoreThanOneAnswer,   ///< Would have passed, but the signer sent `surplusMessages` more messages for it.
    kSignatureNotVerified,  ///< Would have passed, but signed outputs failed verification (`signatureFailures`).
    kExpectedCancellation,  ///< Answered with actionCanceled true, as its `expect` asked.
    kExpectationNotMet,   ///< Would have passed, but the answer did not meet `unmetExpectations`.
    kTooSlow,             ///< Would have passed, but its answer took `answerTook`, more than `maxMs`.
  };

  Kind kind = Kind::kFailure;
  std::string id;                    ///< The test's id.
  std::string command;               ///< The request's command ("" when it has none).
  std::string description;           ///< The test's description.
  std::optional<std::string> error;  ///< kFailure on an `error` key: its rendering, as the signer sent it.
  std::string cause;                 ///< What went wrong, as the failing step describes it.
  std::string goldenPath;            ///< Golden kinds: the golden file's path.
  std::chrono::seconds timeLimit{};  ///< kTimeout: the limit that passed.
  std::string detail;  ///< Failed: the whole story, as the detailed log tells it (may hold line breaks).
  std::chrono::duration<double> elapsed{};  ///< From the start of the exchange to the verdict.
  int unaskedMessages = 0;   ///< Messages nobody asked for, discarded before this test's request.
  int surplusMessages = 0;   ///< Messages discarded after this test's answer: sent for it, never judged.
  int unwrittenSignedFiles = 0;  ///< Signed files of its response that could not be written.
  /// kGoldenDiffers: a later test with the same id rewrites the ".received"
  /// file, so the texts name the golden file instead.
  bool receivedFileRewritten = false;
  /// kGoldenDiffers, kGoldenNotFound: why the response could not be kept
  /// beside the golden file ("": it was).
  std::string receivedNotKept;
  bool withoutBarrier = false;  ///< The signer answers no pings: no barrier closed this test's answers.
  Pairing pairing = Pairing::kNoAnswer;  ///< What pairs its answer with its request.
  std::vector<SignatureFailure> signatureFailures;  ///< kSignatureNotVerified: each output that failed, in order.
  /// The expectations of its `expect` that the answer did not meet (none
  /// without `expect`); they decide kExpectationNotMet, and a verdict that
  /// failed otherwise shows them in its story.
  std::vector<UnmetExpectation> unmetExpectations;
  std::chrono::milliseconds maxMs{0};        ///< kTooSlow: the limit of its answer's time.
  std::chrono::duration<double> answerTook{};  ///< kTooSlow: from the request sent to the answer read.

  /// An answer came, and nothing proves it was this test's.
  bool pairingUnproven() const {
    return pairing == Pairing::kUnprovenPingsAhead || pairing == Pairing::kUnprovenNoPings;
  }

  bool passed() const {
    return kind == Kind::kSuccess || kind == Kind::kExpectedFailure || kind == Kind::kGoldenUpdated ||
           kind == Kind::kExpectedCancellation;
  }
};

}  // namespace requests
