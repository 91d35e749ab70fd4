#include "requests/process_and_send.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <new>
#include <utility>

#include "json/reader.h"
#include "json/text.h"
#include "json/writer.h"
#include "json/utf8.h"
#include "requests/evidence.h"
#include "requests/golden_files.h"
#include "requests/signed_files.h"

namespace requests {
namespace {

using connection::Clock;

/// Now plus `limit`, kept within what the clock can represent.
Clock::time_point deadlineFromNow(std::chrono::seconds limit) {
  constexpr std::int64_t kLongest = std::int64_t{100} * 365 * 24 * 3600;  // a century
  return Clock::now() + std::chrono::seconds(std::clamp<std::int64_t>(limit.count(), 0, kLongest));
}

/// The response stream as the JSON reader sees it: one message payload at a time.
class ChannelSource : public json::ByteSource {
 public:
  explicit ChannelSource(connection::MessageChannel& channel) : channel_(channel) {}
  common::Status readMore(std::string& out) override { return channel_.readMessage(out); }

 private:
  connection::MessageChannel& channel_;
};

/// A connection failure's cause, without the "read wss://...: " that names
/// the operation and the address.
std::string causeOf(const std::string& message, const std::string& url) {
  const std::string marker = url + ": ";
  const std::size_t at = message.find(marker);
  return at == std::string::npos ? message : message.substr(at + marker.size());
}

bool isBlank(std::string_view text) {
  return text.find_first_not_of(" \t\r\n") == std::string_view::npos;
}

/// Builds the verdict of one exchange, step by step.
class Exchange {
 public:
  Exchange(connection::MessageChannel& ws, const TestInput& test, const config::RunSettings& settings,
           logging::LineLogger& detailedLogger)
      : ws_(ws), test_(test), settings_(settings), detailed_(detailedLogger), id_(test.messageID) {
    verdict_.id = id_;
  }

  Verdict run() {
    try {
      exchange();
    } catch (const std::bad_alloc&) {
      // Whatever this test was building is gone; the next test starts afresh.
      fail(Verdict::Kind::kFailure, "Failure: out of memory", "out of memory during message ID " + id_);
    }
    verdict_.elapsed = Clock::now() - start_;
    if (settings_.keepEvidence && !verdict_.passed()) keepEvidence();
    return std::move(verdict_);
  }

 private:
  void exchange() {
    // Read the request.
    common::Result<json::MaybeObject> request = json::readRequest(test_.content);
    if (!request.ok()) {
      const std::string line = "Error unmarshalling JSON for message ID " + id_ + ": " + request.message();
      detailed_.log(line);
      fail(Verdict::Kind::kFailure, "Request is not valid JSON: " + request.message(), line);
      return;
    }
    const std::string* commandText = json::stringMember(request.value(), "command");
    const std::string* typeText = json::stringMember(request.value(), "type");
    verdict_.command = commandText ? *commandText : "";
    const std::string reqType = typeText ? *typeText : "";

    discardUnaskedMessages();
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
    if (!send(request)) return;

    if (!receive(response_)) return;
    received_ = true;
    judge(response_, reqType);
  }

  /// What the HTML report shows of a failed test, bounded whatever the
  /// sizes. The request is read again from the catalogue's text: it is not
  /// kept while a test runs, and only failed tests need it.
  void keepEvidence() {
    try {
      const json::ExcerptLimits limits{kEvidenceLongestString, kEvidenceRequestSize};
      common::Result<json::MaybeObject> request = json::readRequest(test_.content);
      if (request.ok()) {
        evidence_.cut = !json::appendExcerptForm(evidence_.request, request.value(), limits) || evidence_.cut;
      } else {
        const std::size_t shown = json::detail::prefixLength(test_.content, limits.size);
        evidence_.request.assign(test_.content.substr(0, shown));
        if (shown < test_.content.size()) {
          evidence_.request += "\u2026 (cut: " + std::to_string(test_.content.size()) + " bytes)";
          evidence_.cut = true;
        }
      }
      if (received_) {
        std::string response;
        evidence_.cut = !json::appendExcerptForm(response, response_,
                                                 {kEvidenceLongestString, kEvidenceResponseSize}) ||
                        evidence_.cut;
        evidence_.response = std::move(response);
      }
      verdict_.evidence = std::make_shared<const Evidence>(std::move(evidence_));
    } catch (const std::bad_alloc&) {
      verdict_.evidence = nullptr;  // the verdict itself stands; the report shows less
    }
  }

  /// Whole messages that arrived when no request was waiting for one are not
  /// this test's response: each is logged and dropped. A connection that
  /// fails meanwhile is lost and reopened before the send.
  void discardUnaskedMessages() {
    const Clock::time_point finishBy = deadlineFromNow(settings_.testTimeout);
    while (!ws_.lost()) {
      std::string message;
      common::Result<bool> taken = ws_.takeWaitingMessage(message, finishBy);
      if (!taken.ok() || !taken.value()) return;
      ++verdict_.unaskedMessages;
      detailed_.logWith([&](std::string& line) {
        line += "Discarded unexpected message from the signer before message ID " + id_ + ": ";
        json::appendValidUtf8(line, message);
      });
    }
  }

  /// A connection lost by an earlier test is opened anew before this one uses it.
  bool reopenIfLost() {
    if (!ws_.lost()) return true;
    common::Status reopened = ws_.reopen();
    if (!reopened.ok()) {
      const std::string line = "Error reconnecting for message ID " + id_ + ": " + reopened.message();
      detailed_.log(line);
      fail(Verdict::Kind::kFailure, "Failure: cannot reconnect: " + causeOf(reopened.message(), ws_.url()),
           line);
      return false;
    }
    detailed_.log("Reconnected to " + ws_.url() + " before message ID " + id_);
    return true;
  }

  bool send(common::Result<json::MaybeObject>& request) {
    if (common::Status status = ws_.setWriteDeadline(deadlineFromNow(settings_.testTimeout)); !status.ok()) {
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

  bool receive(json::MaybeObject& response) {
    if (common::Status status = ws_.setReadDeadline(deadlineFromNow(settings_.testTimeout)); !status.ok()) {
      connectionFailure("Error receiving response for message ID ", status);
      return false;
    }
    const std::uint64_t before = ws_.bytesReceived();
    ChannelSource source(ws_);
    std::string rest;
    common::Result<json::MaybeObject> received = json::readResponse(source, &rest);
    if (!received.ok()) {
      if (received.kind() == common::ErrorKind::kOutOfMemory) {
        const std::string cause = "out of memory after " + std::to_string(ws_.bytesReceived() - before) +
                                  " bytes of the response";
        const std::string line = "Error receiving response for message ID " + id_ + ": " + cause;
        detailed_.log(line);
        fail(Verdict::Kind::kFailure, "Failure: " + cause, line);
        return false;
      }
      const bool timedOut = received.kind() == common::ErrorKind::kTimeout;
      const std::string line = "Error receiving response for message ID " + id_ + ": " + received.message();
      detailed_.log(line);
      if (timedOut) {
        fail(Verdict::Kind::kTimeout, "Timeout after " + std::to_string(settings_.testTimeout.count()) + " s",
             line);
      } else {
        fail(Verdict::Kind::kFailure, "Failure: " + causeOf(received.message(), ws_.url()), line);
      }
      return false;
    }
    response = std::move(received).value();
    if (!isBlank(rest)) {
      detailed_.logWith([&](std::string& line) {
        line += "Discarded unexpected data after the response for message ID " + id_ + ": ";
        json::appendValidUtf8(line, rest);
      });
    }
    return true;
  }

  void judge(json::MaybeObject& response, const std::string& reqType) {
    if (isCancelled(response)) {
      fail(Verdict::Kind::kCancelled, "Cancelled", "The signer answered message ID " + id_ + " with actionCanceled");
      return;
    }
    if (response) {
      for (const char* key : kVolatileKeys) response->erase(key);
    }
    // A response can hold a signature of tens of megabytes: the line is
    // written from the response itself rather than from a copy of it.
    detailed_.logGathered([&](common::LineParts& line) {
      line.append("Received response for message ID " + id_ + ": ");
      json::appendRendering(line, response);
    });

    evidence_.signedFiles = saveSignedFiles(response, verdict_.command, reqType, id_, std::string(test_.fileName),
                                            std::string(test_.outputDir), settings_.signedFilesDir, detailed_);

    switch (settings_.goldenMode) {
      case config::GoldenMode::kUpdate:
        mergeGolden(updateGoldenFile(response, id_, verdict_.command, settings_));
        return;
      case config::GoldenMode::kCompare:
        mergeGolden(testGoldenFile(response, id_, verdict_.command, settings_, detailed_,
                                   settings_.keepEvidence ? &evidence_ : nullptr));
        return;
      case config::GoldenMode::kOff:
        defaultVerdict(response);
        return;
    }
  }

  /// The verdict when neither golden-file mode is on: judged by the presence
  /// of an `error` key and whether the test was meant to fail.
  void defaultVerdict(const json::MaybeObject& response) {
    const json::Value* error = nullptr;
    if (response) {
      auto it = response->find("error");
      if (it != response->end()) error = &it->second;
    }
    verdict_.description = test_.description;
    if (!test_.expectedToFail && error == nullptr) {
      verdict_.kind = Verdict::Kind::kSuccess;
    } else if (!test_.expectedToFail) {
      std::string rendering;
      rendering.reserve(json::renderingSize(*error));
      json::appendRendering(rendering, *error);
      fail(Verdict::Kind::kFailure, "Failure: error: " + rendering, "The signer answered with error: " + rendering);
      verdict_.error = std::move(rendering);
    } else if (error != nullptr) {
      verdict_.kind = Verdict::Kind::kExpectedFailure;
    } else {
      const std::string reason =
          "Should have failed" + (test_.description.empty() ? std::string() : ": " + std::string(test_.description));
      fail(Verdict::Kind::kShouldHaveFailed, reason,
           "The signer answered message ID " + id_ + " without an error, and the test expected one");
    }
  }

  void mergeGolden(Verdict golden) {
    golden.command = std::move(verdict_.command);
    golden.unaskedMessages = verdict_.unaskedMessages;
    verdict_ = std::move(golden);
  }

  static bool isCancelled(const json::MaybeObject& response) {
    if (!response) return false;
    auto it = response->find("actionCanceled");
    return it != response->end() && it->second.isBool() && it->second.asBool();
  }

  /// A failure of the connection before a response: the detailed line, the
  /// Failure verdict.
  void connectionFailure(const std::string& linePrefix, const common::Status& status) {
    const std::string line = linePrefix + id_ + ": " + status.message();
    detailed_.log(line);
    fail(Verdict::Kind::kFailure, "Failure: " + causeOf(status.message(), ws_.url()), line);
  }

  void fail(Verdict::Kind kind, std::string reason, std::string detail) {
    verdict_.kind = kind;
    verdict_.reason = std::move(reason);
    verdict_.detail = std::move(detail);
  }

  connection::MessageChannel& ws_;
  const TestInput& test_;
  const config::RunSettings& settings_;
  logging::LineLogger& detailed_;
  const std::string id_;
  const Clock::time_point start_ = Clock::now();
  Verdict verdict_;
  json::MaybeObject response_;
  bool received_ = false;  ///< `response_` holds the response.
  Evidence evidence_;      ///< Gathered as the test goes, kept when it fails.
};

}  // namespace

Verdict ProcessAndSend(connection::MessageChannel& ws, const TestInput& test,
                       const config::RunSettings& settings, logging::LineLogger& detailedLogger) {
  return Exchange(ws, test, settings, detailedLogger).run();
}

}  // namespace requests
