// A signer connection whose every answer a test scripts, for the tests of
// the exchange and of the run's end: queued message payloads or failures,
// and what the barrier found.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "connection/signer_connection.h"

namespace requests_test {

using common::Error;
using common::ErrorKind;
using common::Status;

/// A channel whose answers are scripted: queued message payloads or failures.
class ScriptedChannel : public connection::MessageChannel {
 public:
  const std::string& url() const override { return url_; }
  bool lost() const override { return lost_; }
  Status reopen() override {
    ++reopens;
    if (reopenResult.ok()) {
      lost_ = false;
      waiting.insert(waiting.end(), atOpening.begin(), atOpening.end());
    }
    return reopenResult;
  }
  Status setWriteDeadline(connection::Clock::time_point) override { return writeDeadlineResult; }
  Status sendText(std::string_view payload) override {
    if (!sendResult.ok()) {
      lost_ = true;
      return sendResult;
    }
    sent.emplace_back(payload);
    return Status();
  }
  Status setReadDeadline(connection::Clock::time_point deadline) override {
    readDeadlines.push_back(deadline);
    return readDeadlineResult;
  }
  Status readMessage(std::string& out) override {
    ++reads;
    if (incoming.empty()) {
      lost_ = true;
      return Error{"stream ended", ErrorKind::kConnection};
    }
    auto next = std::move(incoming.front());
    incoming.pop_front();
    if (next.failure) {
      lost_ = true;
      received += next.partialBytes;
      return *next.failure;
    }
    out += next.payload;
    received += next.payload.size();
    return Status();
  }
  common::Result<bool> takeWaitingMessage(std::string& out, connection::Clock::time_point) override {
    if (waiting.empty() && waitingFailure) {
      lost_ = true;
      return *std::exchange(waitingFailure, std::nullopt);
    }
    if (waiting.empty()) return false;
    out += waiting.front();
    received += waiting.front().size();
    waiting.pop_front();
    return true;
  }
  Status startBarrier() override {
    ++barriers;
    barrierReads = reads;
    if (onBarrier) onBarrier();
    return barrierResult;
  }
  common::Result<bool> takeSurplusMessage(std::string& out, connection::Clock::time_point) override {
    ++surplusTakes;
    if (surplus.empty() && surplusFailure) {
      lost_ = true;
      received += surplusFailurePartialBytes;
      return *std::exchange(surplusFailure, std::nullopt);
    }
    if (surplus.empty()) return false;
    out += surplus.front();
    received += surplus.front().size();
    surplus.pop_front();
    return true;
  }
  connection::BarrierOrder barrierOrder() const override { return order; }
  bool answersPingsAhead() const override { return pingsAhead; }
  common::Result<bool> awaitMessage(std::string& out, connection::Clock::time_point until,
                                    connection::Clock::time_point) override {
    awaitedUntil.push_back(until);
    if (late.empty() && awaitFailure) {
      lost_ = true;
      return *std::exchange(awaitFailure, std::nullopt);
    }
    if (late.empty()) return false;
    out += late.front();
    received += late.front().size();
    late.pop_front();
    return true;
  }
  bool answersPings() const override { return answersPings_; }
  std::uint64_t bytesReceived() const override { return received; }

  struct Incoming {
    std::string payload;
    std::optional<Error> failure;
    std::uint64_t partialBytes = 0;  // of a message that failed on its way
  };
  void queue(std::string payload) { incoming.push_back({std::move(payload), std::nullopt}); }
  void queueFailure(Error error, std::uint64_t partialBytes = 0) {
    incoming.push_back({"", std::move(error), partialBytes});
  }

  std::string url_ = "wss://127.0.0.1:65156/signer/";
  bool lost_ = false;
  std::deque<Incoming> incoming;
  std::deque<std::string> waiting;  // arrived unasked, before the next request
  std::deque<std::string> surplus;  // sent for the request after its answer
  int surplusTakes = 0;
  std::optional<Error> waitingFailure;  // what taking one more waiting message meets
  std::optional<Error> surplusFailure;  // what taking one more surplus message meets
  std::uint64_t surplusFailurePartialBytes = 0;  // of a message that failed on its way
  int barriers = 0;
  int barrierReads = -1;  // reads made when the last barrier was started
  std::function<void()> onBarrier;
  Status barrierResult;  // what startBarrier returns
  bool answersPings_ = true;
  connection::BarrierOrder order = connection::BarrierOrder::kPongAfterAnswer;
  bool pingsAhead = false;
  std::deque<std::string> late;  // what awaitMessage finds, one a call
  std::optional<Error> awaitFailure;  // what awaitMessage meets once `late` is empty
  std::vector<connection::Clock::time_point> awaitedUntil;
  std::deque<std::string> atOpening;  // what each reopening brings before its opening pong
  std::uint64_t received = 0;
  std::vector<std::string> sent;
  std::vector<connection::Clock::time_point> readDeadlines;  // as set, in order
  int reads = 0;
  int reopens = 0;
  Status writeDeadlineResult, sendResult, readDeadlineResult, reopenResult;
};

}  // namespace requests_test
