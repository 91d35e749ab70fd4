// The barrier. A ping goes out with a payload of its own; every data
// message that arrives before its pong (or had begun to arrive when the
// pong came, its frames around the pong) was sent before the signer read
// the ping. The armed read is never cancelled to stop waiting: the loop
// just stops running once the pong is seen, and the read goes on later.
//
// The ping goes out right behind each request rather than after its
// answer: a signer that handles its frames in order reads it only once it
// has sent everything for the request, so its pong still comes after all
// of that, and it is usually there by the time the answer has been taken
// in, where a ping sent after the answer would cost a round trip of its
// own per test. A pong that comes before the answer has ended shows a
// signer that answers pings at once: startBarrier then sends a ping anew,
// so that the barrier at least follows the answer.
//
// Right after each opening one ping settles whether the signer answers
// pings at all; messages that come before its pong are kept in `early`.
#include <algorithm>
#include <utility>

#include "connection/connection_state.h"

namespace connection {
namespace {

/// The longest wait for the pong of the ping sent right after opening.
constexpr std::chrono::seconds kOpeningPongBound{5};

enum class BarrierStep {
  kMessage,   ///< `incoming` holds a whole message that came before the pong.
  kPong,      ///< The pong came and nothing before it is left; the barrier is over.
  kDeadline,  ///< Neither by the deadline.
};

/// Runs until the next message before the barrier's pong is whole, or the pong.
BarrierStep awaitBarrier(SignerConnection::Impl& c, Clock::time_point deadline) {
  if (!c.incoming.done && !c.barrier.pongSeen &&
      !c.loop.runUntilTrue([&c] { return c.incoming.done || c.barrier.pongSeen; }, deadline)) {
    return BarrierStep::kDeadline;
  }
  if (c.barrier.pongSeen && !c.barrier.messageBeforePong) {
    c.barrier = SignerConnection::Impl::Barrier{};
    return BarrierStep::kPong;
  }
  if (!c.loop.runUntil(c.incoming.done, deadline)) return BarrierStep::kDeadline;
  c.barrier.messageBeforePong = false;
  return BarrierStep::kMessage;
}

}  // namespace

common::Status SignerConnection::Impl::sendBarrierPing(Clock::time_point deadline, const char* operation) {
  barrier = Barrier{};
  barrier.awaited = true;
  barrier.payload = "testar ";
  barrier.payload += std::to_string(++pingsSent);
  bool written = false;
  beast::error_code ec;
  if (Clock::now() < deadline) {
    ws->async_ping(websocket::ping_data(barrier.payload.c_str()), [&](const beast::error_code& error) {
      ec = error;
      written = true;
    });
  }
  if (!loop.runUntil(written, deadline)) return failure(operation, beast::error::timeout);
  if (ec) barrier = Barrier{};
  return common::Status::Ok();
}

void SignerConnection::Impl::notePong(beast::string_view payload) {
  if (barrier.awaited && !barrier.pongSeen && payload == barrier.payload) {
    barrier.pongSeen = true;
    barrier.messageBeforePong = !ws->is_message_done();
  }
}

common::Status SignerConnection::Impl::startBarrier() {
  if (lost || !ws) return lostError("write");
  if (!answersPings) {
    order = BarrierOrder::kNoPings;
    return common::Status::Ok();
  }
  // The loop has not run since the answer's last message was taken: a pong
  // seen by now came before the answer ended.
  if (barrier.awaited && !barrier.pongSeen) {
    order = BarrierOrder::kPongAfterAnswer;
    return common::Status::Ok();
  }
  order = barrier.awaited ? BarrierOrder::kPongFirst : BarrierOrder::kNoBarrier;
  if (order == BarrierOrder::kPongFirst) pingsAhead = true;
  closeReceived = false;
  return sendBarrierPing(writeDeadline);
}

common::Result<bool> SignerConnection::Impl::takeSurplusMessage(std::string& out, Clock::time_point finishBy) {
  if (!barrier.awaited) return takeWaitingMessage(out, finishBy);
  if (lost || !ws) return lostError("read");
  closeReceived = false;
  switch (awaitBarrier(*this, finishBy)) {
    case BarrierStep::kPong:
      return false;
    case BarrierStep::kDeadline:
      return failure("read", beast::error::timeout);
    case BarrierStep::kMessage:
      break;
  }
  common::Status status = deliver(out);
  if (!status.ok()) return status.error();
  return true;
}

common::Status SignerConnection::Impl::awaitOpeningPong(std::chrono::seconds limit) {
  const Clock::time_point deadline = deadlineAfter(std::min(limit, kOpeningPongBound));
  answersPings = true;
  closeReceived = false;
  if (common::Status sent = sendBarrierPing(deadline, "dial"); !sent.ok()) return sent;
  for (;;) {
    switch (awaitBarrier(*this, deadline)) {
      case BarrierStep::kPong:
        return common::Status::Ok();
      case BarrierStep::kDeadline:
        // A message half in at the deadline stays for takeWaitingMessage.
        if (!barrier.pongSeen) answersPings = false;
        barrier = Barrier{};
        return common::Status::Ok();
      case BarrierStep::kMessage:
        break;
    }
    std::string message;
    if (common::Status status = deliver(message, "dial"); !status.ok()) return status;
    early.push_back(std::move(message));
  }
}

}  // namespace connection
