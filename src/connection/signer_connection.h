// The signer connection: one WebSocket connection over TLS to the signer.
//
// Opening: TCP, TLS (the peer's certificate verified against the system's
// trust store and SSL_CERT_FILE / SSL_CERT_DIR, matched against the address's
// IP or host name, SNI sent for names), then the WebSocket opening handshake
// with origin "http://localhost/", no subprotocol, no extra fields. Opening
// is bounded by the run's time limit so a silent peer cannot hang a run.
//
// Messages: each send is one text message in one final frame; each read takes
// one whole data message (text or binary, fragments joined, no size limit);
// pings are answered with pongs carrying the same payload; a close frame ends
// the stream. Memory grows with the bytes received, never with a length that a
// frame header announces. Any transport failure, a passed deadline, the end of
// the stream or running out of memory mid-message closes the connection and
// marks it lost; reopen() starts afresh.
//
// Barriers: the signer's protocol pairs no answer with its request, but a
// WebSocket ping can. A signer that handles its frames in order answers a
// ping only after it has sent everything it sent for the requests before it,
// so every data message that arrives before the pong of a ping sent after a
// request was sent for that request. Right after each opening one
// ping settles whether the signer answers pings at all (at most 5 s, less
// when the opening limit is smaller); if it does not, that connection runs
// without barriers. A signer that answers pings at once while it still has
// answers to send defeats the barrier: what it sends late arrives after it.
// Each ping's payload is "testar " and the count of pings sent since the
// connection was first opened, the opening's being 1.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "common/result.h"
#include "connection/deadline.h"
// The address and the port check come with the connection for the callers
// that reach them through this header.
#include "connection/address.h"
#include "connection/port_check.h"

namespace connection {

/// How the pong of the ping sent behind a request came, as startBarrier saw
/// it once the answer had been read.
enum class BarrierOrder {
  kPongAfterAnswer,  ///< Not before the answer ended: the order of a signer that handles its frames in order.
  kPongFirst,        ///< Before the answer ended: the signer answers pings ahead of its answers.
  kNoPings,          ///< The connection runs without barriers: its signer answers no pings.
  kNoBarrier,        ///< No ping could go out behind the request (its write failed).
};

/// What the request exchange needs of the signer connection. Tests replace it
/// where a real fault is hard to cause.
class MessageChannel {
 public:
  virtual ~MessageChannel() = default;
  /// The address the connection was opened with.
  virtual const std::string& url() const = 0;
  /// True after a failure closed the connection (until reopen() succeeds).
  virtual bool lost() const = 0;
  /// Opens the connection anew with the same settings.
  virtual common::Status reopen() = 0;
  /// Deadline for the next sends (absolute). Fails when the connection is lost.
  virtual common::Status setWriteDeadline(Clock::time_point deadline) = 0;
  /// Sends `payload` as one text message in a single final frame, followed by
  /// a barrier ping when the signer answers pings (see startBarrier).
  virtual common::Status sendText(std::string_view payload) = 0;
  /// Deadline for the next reads (absolute). Fails when the connection is lost.
  virtual common::Status setReadDeadline(Clock::time_point deadline) = 0;
  /// Appends the payload of the next data message to `out`. kTimeout when the
  /// read deadline passed; kConnection when the stream ended or failed;
  /// kOutOfMemory when the message did not fit in memory. On failure `out` is
  /// left as it was.
  virtual common::Status readMessage(std::string& out) = 0;
  /// Takes a data message that began arriving before this call, without
  /// waiting when none has: false when nothing is waiting. Messages that came
  /// before the opening ping's pong come first. A message that has only
  /// partly arrived is read to its end, by `finishBy`. Failures as for
  /// readMessage.
  virtual common::Result<bool> takeWaitingMessage(std::string& out, Clock::time_point finishBy) = 0;
  /// Call as soon as the answer to a request has been read (or its read
  /// failed and the connection stayed open): sets the barrier whose pong
  /// takeSurplusMessage waits for. That is the ping sent behind the request,
  /// unless its pong came before the answer ended (a signer that answers
  /// pings at once): then a new ping goes out now, bounded by the write
  /// deadline. Does nothing when the signer does not answer pings. A ping
  /// not written by the write deadline loses the connection; one whose write
  /// fails leaves no barrier, and the next read tells why the connection
  /// failed.
  virtual common::Status startBarrier() = 0;
  /// After startBarrier(), takes the next data message that the signer sent
  /// before the barrier's pong (true; a message whose frames came around the
  /// pong too), or ends the barrier once the pong has come (false); pongs of
  /// other pings are ignored. Waits by `finishBy`;
  /// a pong that has not come by then is a timeout (kTimeout, the
  /// connection lost). Without a barrier under way: takeWaitingMessage.
  /// Failures as for readMessage.
  virtual common::Result<bool> takeSurplusMessage(std::string& out, Clock::time_point finishBy) = 0;
  /// How the last startBarrier() found the pong of the request's ping.
  virtual BarrierOrder barrierOrder() const = 0;
  /// True once any barrier of this connection, over all its openings, found
  /// the pong first: no pong of this signer proves an order.
  virtual bool answersPingsAhead() const = 0;
  /// Waits until `until` for a data message to begin arriving (pings are
  /// answered meanwhile): false when none has; else takes it whole, by
  /// `finishBy`. Messages kept from the last opening come first. Failures as
  /// for readMessage.
  virtual common::Result<bool> awaitMessage(std::string& out, Clock::time_point until, Clock::time_point finishBy) = 0;
  /// False when the ping sent right after the last opening got no pong in
  /// time: the connection then runs without barriers.
  virtual bool answersPings() const = 0;
  /// Payload bytes received since the connection was opened, those of a
  /// message still arriving included.
  virtual std::uint64_t bytesReceived() const = 0;
};

/// The real connection.
class SignerConnection : public MessageChannel {
 public:
  /// Parses `url` and opens the connection, connecting and both handshakes
  /// bounded by `limit` (as is every reopen()), then waits for the opening
  /// ping's pong. Errors: an address that does not parse (the parser's text
  /// alone), or the connection failure's description, naming the address and
  /// the cause (a failure while waiting for the pong too).
  static common::Result<std::unique_ptr<SignerConnection>> open(const std::string& url,
                                                                std::chrono::seconds limit);
  ~SignerConnection() override;

  const std::string& url() const override;
  bool lost() const override;
  common::Status reopen() override;
  common::Status setWriteDeadline(Clock::time_point deadline) override;
  common::Status sendText(std::string_view payload) override;
  common::Status setReadDeadline(Clock::time_point deadline) override;
  common::Status readMessage(std::string& out) override;
  common::Result<bool> takeWaitingMessage(std::string& out, Clock::time_point finishBy) override;
  common::Status startBarrier() override;
  common::Result<bool> takeSurplusMessage(std::string& out, Clock::time_point finishBy) override;
  BarrierOrder barrierOrder() const override;
  bool answersPingsAhead() const override;
  common::Result<bool> awaitMessage(std::string& out, Clock::time_point until, Clock::time_point finishBy) override;
  bool answersPings() const override;
  std::uint64_t bytesReceived() const override;

  /// Sends a close frame with status 1000 and closes the transport at once,
  /// without waiting for the reply. Failures are ignored.
  void close();

  struct Impl;

 private:
  explicit SignerConnection(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

/// Opens a connection to `url` and closes it at once with status 1000 (the
/// readiness probe; no ping). Bounded by `limit`. Ok when the opening succeeded.
common::Status probe(const std::string& url, std::chrono::seconds limit);

}  // namespace connection
