#include "requests/process_and_send.h"

#include <chrono>
#include <cstdint>
#include <new>
#include <optional>
#include <utility>

#include "golden/comparison.h"
#include "golden/file_names.h"
#include "golden/ignored_values.h"
#include "golden/received_file.h"
#include "golden/recording.h"
#include "json/reader.h"
#include "json/writer.h"
#include "requests/correlation.h"
#include "requests/detached_content.h"
#include "requests/evidence.h"
#include "requests/expectations.h"
#include "requests/golden_summaries.h"
#include "requests/judge.h"
#include "requests/signature_checks.h"
#include "requests/signed_files.h"
#include "text/blank.h"
#include "text/cut_text.h"
#include "text/utf8.h"

namespace requests {
namespace {

using connection::Clock;
using Ending = ExchangeOutcome::Ending;

using text::isBlank;

/// The response stream as the JSON reader sees it: one message payload at a
/// time, counted.
class ChannelSource : public json::ByteSource {
 public:
  explicit ChannelSource(connection::MessageChannel& channel) : channel_(channel) {}
  common::Status readMore(std::string& out) override {
    const std::size_t before = out.size();
    common::Status read = channel_.readMessage(out);
    if (read.ok() && !isBlank(std::string_view(out).substr(before))) ++messages_;
    return read;
  }
  /// The messages read so far that held more than blanks.
  int messages() const { return messages_; }

 private:
  connection::MessageChannel& channel_;
  int messages_ = 0;
};

/// A connection failure's cause, without the "read wss://...: " that names
/// the operation and the address.
std::string causeOf(const std::string& message, const std::string& url) {
  // With url U, the message "read U: closed" becomes "closed"; a message without the marker is
  // returned whole.
  const std::string marker = url + ": ";
  const std::size_t at = message.find(marker);
  return at == std::string::npos ? message : message.substr(at + marker.size());
}


/// Gathers what one exchange finds, step by step, for the judge.
class Exchange {
 public:
  Exchange(connection::MessageChannel& ws, const ExchangeInput& test, const config::RunSettings& settings,
           logging::LineLogger& detailedLogger)
      : ws_(ws), test_(test), settings_(settings), detailed_(detailedLogger), id_(test.messageID) {}

  JudgedTest run() {
    try {
      exchange();
    } catch (const std::bad_alloc&) {
      // Whatever this test was building is gone; the next test starts afresh.
      golden_.reset();
      response_.reset();
      received_ = false;
      failed(Ending::kFailed, "out of memory", "out of memory during message ID " + id_);
    }
    outcome_.withoutBarrier = !ws_.answersPings();
    // A golden mode keeps the response of a test beside its golden file for
    // -accept to record; a test that ended without one leaves no earlier
    // run's response there to be recorded as this one's.
    if (settings_.goldenMode != config::GoldenMode::kOff && !golden_) {
      golden::removeStaleReceived(golden::goldenFilePath(settings_.goldenFilesDir, id_));
    }
    outcome_.elapsed = Clock::now() - start_;
    JudgedTest judged{judge(test_, outcome_, golden_), nullptr, std::move(lateAnswers_), answerTime_};
    if (settings_.keepEvidence && !judged.verdict.passed()) judged.evidence = keptEvidence();
    return judged;
  }

 private:

  void exchange() {
    // Read the request.
    common::Result<json::MaybeObject> request = json::readRequest(test_.content);
    if (!request.ok()) {
      const std::string line = "Error unmarshalling JSON for message ID " + id_ + ": " + request.message();
      detailed_.log(line);
      failed(Ending::kRequestUnreadable, request.message(), line);
      return;
    }
    const std::string* commandText = json::stringMember(request.value(), "command");
    const std::string* typeText = json::stringMember(request.value(), "type");
    outcome_.command = commandText ? *commandText : "";
    const std::string reqType = typeText ? *typeText : "";
    if (test_.signingAnchors != nullptr) findDetachedContent(request.value());

    outcome_.unaskedMessages = discardWaiting();
    detailed_.logWith([&](std::string& line) {
      line += "Sending request for message ID " + id_;
      if (test_.expectedToFail) {
        line += " (Expected to FAIL - ";
        line += test_.description;
        line += ")";
      }
      line += ": ";
      line.reserve(line.size() + json::renderingSize(request.value()) + 1);
      json::appendRendering(line, request.value());
    });
    if (!reopenIfLost()) return;
    if (settings_.correlation) {
      ownKey_ = correlationKey(request.value(), settings_.correlation->request);
      if (!ownKey_) {
        const std::string cause = "the request has no value at " + settings_.correlation->request.text +
                                  " to pair its answer with (-correlate)";
        const std::string line = "Error correlating message ID " + id_ + ": " + cause;
        detailed_.log(line);
        failed(Ending::kFailed, cause, line);
        return;
      }
    }
    if (!send(request)) return;
    const Clock::time_point sent = Clock::now();
    if (ownKey_ && test_.correlations != nullptr) test_.correlations->record(*ownKey_, id_);

    const bool answered = receiveOwn(response_);
    answerTime_.answered = answered;
    answerTime_.at = Clock::now();
    answerTime_.took = answerTime_.at - sent;
    if (answered) outcome_.answerTook = answerTime_.took;
    const std::uint64_t afterAnswer = ws_.bytesReceived();
    // The barrier is set at once (a ping anew, if the signer answered the
    // request's ping early), so that its pong is on its way while the answer
    // is logged and saved.
    if (!ws_.lost() && ws_.startBarrier().ok()) order_ = ws_.barrierOrder();
    if (answered && answerMessages_ > 1) {
      // Read as one value, as it came: the log says how.
      detailed_.log("The response for message ID " + id_ + " spanned " + std::to_string(answerMessages_) +
                    " messages");
    }
    if (answered) {
      received_ = true;
      takeAnswer(response_, reqType);
    }
    takeSurplus(afterAnswer);
    if (answered) settle();
    answerTime_.inOrder = answered && order_ == connection::BarrierOrder::kPongAfterAnswer &&
                          !ws_.answersPingsAhead() && !outcome_.restUnknown;
    outcome_.pairing = pairingOf(answered);
  }

  /// What pairs the answer with the request, once all that followed it is in.
  Pairing pairingOf(bool answered) const {
    if (!answered) return Pairing::kNoAnswer;
    if (ownKey_) return Pairing::kByCorrelation;
    if (answerTime_.inOrder) return Pairing::kByBarrier;
    if (settings_.settle.count() > 0) return Pairing::kBySettle;
    return order_ == connection::BarrierOrder::kPongFirst || ws_.answersPingsAhead() ? Pairing::kUnprovenPingsAhead
                                                                                      : Pairing::kUnprovenNoPings;
  }

  /// With -settle, every further message that comes within its time after
  /// the answer is the test's, as one before the barrier's pong would be.
  void settle() {
    if (settings_.settle.count() <= 0) return;
    const Clock::time_point until = connection::pointAfter(answerTime_.at, settings_.settle);
    outcome_.surplusMessages += discard(
        [&](std::string& message) { return ws_.awaitMessage(message, until, readDeadline_); },
        "after the response for message ID ", true);
  }

  /// How a taking of messages ended.
  struct Taking {
    std::uint64_t bytes = 0;             ///< Payload bytes of the messages taken, blank ones included.
    std::optional<std::string> failure;  ///< The detailed line of the failure that ended it.
    bool timedOut = false;               ///< That failure was the deadline passing.
  };

  /// Whatever else the signer sent for this request (up to the barrier's
  /// pong) is no answer to the next one: each message is counted in
  /// outcome_.surplusMessages, and so is one that had begun to arrive when the connection
  /// failed (`afterAnswer`: bytes received once the answer was in). When
  /// the deadline passed with nothing more, the rest is unknown.
  void takeSurplus(std::uint64_t afterAnswer) {
    Taking taking;
    outcome_.surplusMessages = discard(
        [&](std::string& message) { return ws_.takeSurplusMessage(message, readDeadline_); },
        "after the response for message ID ", true, &taking);
    if (!taking.failure) return;
    if (ws_.bytesReceived() - afterAnswer > taking.bytes) {
      ++outcome_.surplusMessages;
    } else if (taking.timedOut) {
      // Nothing proves that the answer was the only one.
      outcome_.restUnknown = true;
      outcome_.restDetail = std::move(*taking.failure);
      outcome_.timeLimit = settings_.testTimeout;
    }
  }

  /// What the HTML report shows of a failed test, bounded whatever the
  /// sizes. The request is read again from the catalogue's text: it is not
  /// kept while a test runs, and only failed tests need it.
  std::shared_ptr<const Evidence> keptEvidence() {
    try {
      const json::ExcerptLimits limits{kEvidenceLongestString, kEvidenceRequestSize};
      common::Result<json::MaybeObject> request = json::readRequest(test_.content);
      if (request.ok()) {
        evidence_.cut = !json::appendExcerptForm(evidence_.request, request.value(), limits) || evidence_.cut;
      } else {
        evidence_.cut = text::appendCutText(evidence_.request, test_.content, limits.size) || evidence_.cut;
      }
      if (received_ && !evidence_.response) keepResponseExcerpt(response_);
      return std::make_shared<const Evidence>(std::move(evidence_));
    } catch (const std::bad_alloc&) {
      return nullptr;  // the verdict itself stands; the report shows less
    }
  }

  /// The response as the HTML report shows it, taken before the golden step
  /// changes or consumes it.
  void keepResponseExcerpt(const json::MaybeObject& response) {
    std::string excerpt;
    evidence_.cut =
        !json::appendExcerptForm(excerpt, response, {kEvidenceLongestString, kEvidenceResponseSize}) || evidence_.cut;
    evidence_.response = std::move(excerpt);
  }

  /// The messages that arrived before the request, none of them its answer.
  int discardWaiting() {
    const Clock::time_point finishBy = connection::deadlineAfter(settings_.testTimeout);
    return discard([&](std::string& message) { return ws_.takeWaitingMessage(message, finishBy); },
                   "before message ID ", false);
  }

  /// Takes messages with `take(message)` until none is left, logging each
  /// one that is not blank as "Discarded unexpected message from the signer
  /// " + `where` + the id; with -correlate, one that carries an earlier
  /// test's key is that test's (lateAnswer) and is not counted, and one that
  /// carries a key no test sent is nobody's: with `afterAnswer` (messages
  /// that would otherwise be this test's further answers) it is counted in
  /// outcome_.unaskedMessages instead. A failure ends the taking (a
  /// connection that fails meanwhile, a message that never finished
  /// arriving or the signer gone, is logged as any failed read, lost, and
  /// reopened before the next send); `taking`, when given, tells how it
  /// ended. Returns how many were counted (but those counted as unasked).
  template <typename Take>
  int discard(Take take, const char* where, bool afterAnswer, Taking* taking = nullptr) {
    int discarded = 0;
    while (!ws_.lost()) {
      std::string message;
      common::Result<bool> taken = take(message);
      if (!taken.ok()) {
        const std::string line = std::string("Error receiving unexpected message ") + where + id_ + ": " + taken.message();
        detailed_.log(line);
        if (taking != nullptr) {
          taking->failure = line;
          taking->timedOut = taken.kind() == common::ErrorKind::kTimeout;
        }
        break;
      }
      if (!taken.value()) break;
      if (taking != nullptr) taking->bytes += message.size();
      if (isBlank(message)) continue;
      const Owner owner = ownerOf(message);
      if (owner.earlierTest != nullptr) {
        lateAnswer(*owner.earlierTest, message);
        continue;
      }
      if (afterAnswer && owner.nobody) {
        ++outcome_.unaskedMessages;
      } else {
        ++discarded;
      }
      detailed_.logWith([&](std::string& line) {
        line += "Discarded unexpected message from the signer ";
        line += where;
        line += id_ + ": ";
        text::appendValidUtf8(line, message);
      });
    }
    return discarded;
  }

  /// A connection lost by an earlier test is opened anew before this one uses it.
  bool reopenIfLost() {
    if (!ws_.lost()) return true;
    common::Status reopened = ws_.reopen();
    if (!reopened.ok()) {
      const std::string line = "Error reconnecting for message ID " + id_ + ": " + reopened.message();
      detailed_.log(line);
      failed(Ending::kFailed, "cannot reconnect: " + causeOf(reopened.message(), ws_.url()), line);
      return false;
    }
    detailed_.log("Reconnected to " + ws_.url() + " before message ID " + id_);
    // What the new connection brought before its opening ping's pong is no answer either.
    outcome_.unaskedMessages += discardWaiting();
    return true;
  }

  bool send(common::Result<json::MaybeObject>& request) {
    if (common::Status status = ws_.setWriteDeadline(connection::deadlineAfter(settings_.testTimeout));
        !status.ok()) {
      connectionFailure("Error setting write deadline for message ID ", status);
      return false;
    }
    std::string wire;
    json::appendWireForm(wire, request.value());
    request = json::MaybeObject();  // the request is not needed any more
    if (common::Status status = ws_.sendText(wire); !status.ok()) {
      connectionFailure("Error sending request for message ID ", status);
      return false;
    }
    return true;
  }

  /// Reads this test's answer within the test's read deadline. With
  /// -correlate, an answer that carries an earlier test's key is that test's
  /// and one with another key nobody's: each is discarded and the reading
  /// goes on; one that carries no key fails the test.
  bool receiveOwn(json::MaybeObject& response) {
    readDeadline_ = connection::deadlineAfter(settings_.testTimeout);
    if (common::Status status = ws_.setReadDeadline(readDeadline_); !status.ok()) {
      connectionFailure("Error receiving response for message ID ", status);
      return false;
    }
    for (;;) {
      if (!receive(response)) return false;
      if (!ownKey_) return true;
      const std::optional<std::string> key = correlationKey(response, settings_.correlation->response);
      if (key == ownKey_) return true;
      if (!key) {
        answerWithoutKey(response);
        return false;
      }
      std::string rendering;
      json::appendRendering(rendering, response);
      if (const std::string* earlier = test_.correlations ? test_.correlations->sender(*key) : nullptr) {
        lateAnswer(*earlier, rendering);
      } else {
        ++outcome_.unaskedMessages;
        detailed_.log("Discarded unexpected message from the signer while message ID " + id_ + " ran: " + rendering);
      }
      response.reset();
    }
  }

  /// With -correlate, an answer that does not carry the request's value
  /// fails the test: the detailed log has it whole; the verdict, which lives
  /// to the end of the run, keeps its start, and the report shows it as the
  /// answer that came.
  void answerWithoutKey(const json::MaybeObject& response) {
    const std::string cause = "the answer does not carry " + settings_.correlation->request.text + "'s value at " +
                              settings_.correlation->response.text;
    const std::string prefix = "Error receiving response for message ID " + id_ + ": " + cause + ": ";
    std::string line = prefix;
    line.reserve(line.size() + json::renderingSize(response));
    json::appendRendering(line, response);
    detailed_.log(line);
    std::string detail = prefix;
    (void)text::appendCutText(detail, std::string_view(line).substr(prefix.size()), kEvidenceDetailSize);
    failed(Ending::kFailed, cause, std::move(detail));
    if (settings_.keepEvidence) keepResponseExcerpt(response);
  }

  /// Whose answer a message is, as far as its key (-correlate) tells.
  struct Owner {
    const std::string* earlierTest = nullptr;  ///< The earlier test whose key it carries.
    bool nobody = false;                       ///< It carries a key that no test sent.
  };

  /// With -correlate, the owner of `message` by its key; neither when it
  /// carries none (or is no JSON object), or this test's.
  Owner ownerOf(std::string_view message) const {
    if (!settings_.correlation || test_.correlations == nullptr) return {};
    common::Result<json::MaybeObject> value = json::readRequest(message);
    if (!value.ok()) return {};
    const std::optional<std::string> key = correlationKey(value.value(), settings_.correlation->response);
    if (!key || key == ownKey_) return {};
    const std::string* sender = test_.correlations->sender(*key);
    return {sender, sender == nullptr};
  }

  /// An answer of the earlier test `earlier`, found while this one ran.
  void lateAnswer(const std::string& earlier, std::string_view shown) {
    detailed_.logWith([&](std::string& line) {
      line += "Discarded an answer for message ID " + earlier + " that came while message ID " + id_ + " ran: ";
      text::appendValidUtf8(line, shown);
    });
    for (LateAnswer& known : lateAnswers_) {
      if (known.testId == earlier) {
        ++known.count;
        return;
      }
    }
    lateAnswers_.push_back({earlier, 1});
  }

  /// Reads one JSON value, which must end its message but for blanks.
  bool receive(json::MaybeObject& response) {
    const std::uint64_t before = ws_.bytesReceived();
    ChannelSource source(ws_);
    std::string rest;
    common::Result<json::MaybeObject> received = json::readResponse(source, &rest);
    if (!received.ok()) {
      if (received.kind() == common::ErrorKind::kOutOfMemory) {
        receiveFailure(Ending::kFailed, "out of memory after " + std::to_string(ws_.bytesReceived() - before) +
                                            " bytes of the response");
      } else if (received.kind() == common::ErrorKind::kTimeout) {
        const std::uint64_t bytes = ws_.bytesReceived() - before;
        // Part of an answer came: say so, or the timeout reads as silence.
        receiveFailure(Ending::kTimedOut, bytes == 0 ? received.message()
                                                     : received.message() + " (the answer was incomplete JSON after " +
                                                           std::to_string(bytes) + " bytes)");
      } else {
        receiveFailure(Ending::kFailed, received.message());
      }
      return false;
    }
    if (!isBlank(rest)) {
      std::string cause = "data follows the JSON value in its message: ";
      text::appendValidUtf8(cause, rest);
      receiveFailure(Ending::kFailed, cause);
      return false;
    }
    answerMessages_ = source.messages();
    response = std::move(received).value();
    return true;
  }

  /// The read failed with `description`: its detailed line, and its ending.
  void receiveFailure(Ending ending, const std::string& description) {
    const std::string line = "Error receiving response for message ID " + id_ + ": " + description;
    detailed_.log(line);
    failed(ending, causeOf(description, ws_.url()), line);
    if (ending == Ending::kTimedOut) outcome_.timeLimit = settings_.testTimeout;
  }

  /// An answer: cancelled, or logged, its signed files saved and, in a golden
  /// mode, its golden-file step run.
  void takeAnswer(json::MaybeObject& response, const std::string& reqType) {
    if (isCancelled(response)) {
      outcome_.ending = Ending::kCancelled;
      checkExpectations(response);
      return;
    }
    outcome_.ending = Ending::kAnswered;
    if (response) {
      for (const char* key : kVolatileKeys) response->erase(key);
    }
    checkExpectations(response);
    // A response can hold a signature of tens of megabytes: the line is
    // written from the response itself rather than from a copy of it.
    detailed_.logGathered([&](common::LineParts& line) {
      line.append("Received response for message ID ");
      line.append(id_);
      line.append(": ");
      json::appendRendering(line, response);
    });

    // A file that cannot be written is the harness's failure, not the
    // signer's: the verdict stands, and the run counts it.
    SavedFiles saved = saveSignedFiles(response, outcome_.command, reqType, id_, std::string(test_.fileName),
                                       std::string(test_.outputDir), detailed_);
    outcome_.unwrittenSignedFiles = saved.unwritten;
    evidence_.signedFiles = std::move(saved.paths);
    const std::vector<VerifiedOutput> verified = verifySignatures(response, reqType);

    switch (settings_.goldenMode) {
      case config::GoldenMode::kUpdate: {
        const bool hasError = response && response->contains("error");
        putSummariesInPlace(response, verified);
        applyIgnorePaths(response);
        golden_ = golden::updateGoldenFile(response, id_, settings_.goldenFilesDir);
        // Rarely the baseline meant; recorded all the same.
        if (golden_->result == golden::GoldenOutcome::Result::kUpdated && hasError != test_.expectedToFail) {
          logging::errorLogger().log("Warning: " + golden_->path +
                                     (hasError ? " records an error response for a test that is not expected to fail"
                                               : " records a response without an error for a test that is expected "
                                                 "to fail"));
        }
        return;
      }
      case config::GoldenMode::kCompare:
        // The response goes with its golden form; the report's excerpt is
        // taken first, as it came.
        if (settings_.keepEvidence) keepResponseExcerpt(response);
        putSummariesInPlace(response, verified);
        applyIgnorePaths(response);
        compareWithGoldenFile(std::move(response));
        return;
      case config::GoldenMode::kOff:
        outcome_.error = errorRendering(response);
        return;
    }
  }

  /// With verification on, the document a detached signature signs, as the
  /// entry names it, taken from the request before it is sent and dropped.
  void findDetachedContent(const json::MaybeObject& request) {
    if (test_.signedContent != nullptr) {
      detached_ = detachedContentAt(request, *test_.signedContent);
    } else if (!test_.signedContentFile.empty()) {
      detached_ = detachedContentOfFile(std::string(test_.signedContentFile));
    }
  }

  /// With verification on, every signed output of the answer verified, each
  /// in a detailed line, the failures kept for the judge; else nothing.
  std::vector<VerifiedOutput> verifySignatures(const json::MaybeObject& response, const std::string& reqType) {
    if (test_.signingAnchors == nullptr) return {};
    std::vector<VerifiedOutput> verified =
        verifySignedOutputs(signedOutputs(response, outcome_.command, reqType, id_, std::string(test_.fileName),
                                          std::string(test_.outputDir)),
                            outcome_.command, reqType, detached_, *test_.signingAnchors);
    for (const VerifiedOutput& output : verified) detailed_.log(verificationLine(output, id_));
    outcome_.signatureFailures = signatureFailures(verified);
    return verified;
  }

  /// What the test's `expect` finds unmet in the answer, before any golden
  /// step changes or consumes it.
  void checkExpectations(const json::MaybeObject& response) {
    if (test_.expect != nullptr) outcome_.unmetExpectations = unmetExpectations(*test_.expect, response);
  }

  /// Golden test mode's step; with evidence kept, the golden file's path
  /// and, for a mismatch, the kept response's path and the two side by side.
  void compareWithGoldenFile(json::MaybeObject&& response) {
    const golden::SideBySideLimits rows{3, kEvidenceLongestString, kEvidenceDiffSize};
    golden_ = golden::testGoldenFile(std::move(response), id_, settings_.goldenFilesDir, detailed_,
                                     settings_.keepEvidence ? &rows : nullptr, ignorePaths());
    if (!settings_.keepEvidence) return;
    evidence_.goldenFile = golden_->path;
    if (golden_->result != golden::GoldenOutcome::Result::kDiffers) return;
    if (golden_->notKept.empty()) evidence_.receivedFile = golden_->receivedPath;
    evidence_.goldenDiff = std::move(golden_->sideBySide);
    evidence_.cut = evidence_.cut || golden_->sideBySideCut;
  }

  /// The rendering of the response's `error` value, when it has the key
  /// (whatever its value, null included).
  static std::optional<std::string> errorRendering(const json::MaybeObject& response) {
    if (!response) return std::nullopt;
    auto it = response->find("error");
    if (it == response->end()) return std::nullopt;
    std::string rendering;
    rendering.reserve(json::renderingSize(it->second));
    json::appendRendering(rendering, it->second);
    return rendering;
  }

  /// What the golden form leaves out: the values at the run's and the test's ignore paths.
  void applyIgnorePaths(json::MaybeObject& response) const {
    golden::ignoreValues(response, settings_.ignorePaths);
    if (test_.ignore != nullptr) golden::ignoreValues(response, *test_.ignore);
  }

  /// The run's and the test's ignore paths, in the order they apply.
  config::ResponsePaths ignorePaths() const {
    config::ResponsePaths paths = settings_.ignorePaths;
    if (test_.ignore != nullptr) paths.insert(paths.end(), test_.ignore->begin(), test_.ignore->end());
    return paths;
  }

  static bool isCancelled(const json::MaybeObject& response) {
    if (!response) return false;
    auto it = response->find("actionCanceled");
    // Only the boolean true counts: false, a string "true" or a missing member means the response
    // is judged as usual.
    return it != response->end() && it->second.isBool() && it->second.asBool();
  }

  /// A failure of the connection before a response: the detailed line and the ending.
  void connectionFailure(const std::string& linePrefix, const common::Status& status) {
    const std::string line = linePrefix + id_ + ": " + status.message();
    detailed_.log(line);
    failed(Ending::kFailed, causeOf(status.message(), ws_.url()), line);
  }

  void failed(Ending ending, std::string cause, std::string detail) {
    outcome_.ending = ending;
    outcome_.cause = std::move(cause);
    outcome_.detail = std::move(detail);
  }

  connection::MessageChannel& ws_;
  const ExchangeInput& test_;
  const config::RunSettings& settings_;
  logging::LineLogger& detailed_;
  const std::string id_;
  const Clock::time_point start_ = Clock::now();
  ExchangeOutcome outcome_;
  std::optional<golden::GoldenOutcome> golden_;
  json::MaybeObject response_;
  bool received_ = false;  ///< `response_` holds the response (a golden test consumes it).
  int answerMessages_ = 0;  ///< The messages (not blank) that the answer came in.
  std::optional<std::string> ownKey_;  ///< With -correlate: the key of the request.
  connection::BarrierOrder order_ = connection::BarrierOrder::kNoBarrier;  ///< As the barrier found it.
  std::vector<LateAnswer> lateAnswers_;
  AnswerTime answerTime_;
  Evidence evidence_;      ///< Gathered as the test goes, kept when it fails.
  DetachedContent detached_;  ///< With verification: what a detached signature signs.
  Clock::time_point readDeadline_;  // of the response, and of the barrier after it
};

}  // namespace

JudgedTest ProcessAndSend(connection::MessageChannel& ws, const ExchangeInput& test,
                       const config::RunSettings& settings, logging::LineLogger& detailedLogger) {
  return Exchange(ws, test, settings, detailedLogger).run();
}

}  // namespace requests
