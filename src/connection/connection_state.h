// The state of one signer connection, shared by the files that make it up,
// and what each of them offers the others. Private to src/connection.
//
// Who touches what:
//   signer_connection.cpp  the transport's life (connect, open, close,
//                          dropTransport: ws, lost), the read pump
//                          (incoming, received, closeReceived), the deadlines,
//                          the errors of failed operations, the public calls;
//   barrier.cpp            barrier, pingsSent, answersPings, order,
//                          pingsAhead, and `early`,
//                          which it fills and the read pump empties; it pings
//                          on `ws`, clears closeReceived as every wait does,
//                          waits on incoming.done and takes messages only
//                          through deliver();
//   opening.cpp            creates `ws` on `tls` (loading the trusted
//                          authorities once: trustLoaded), opens it to
//                          `address` and hands its control frames to
//                          noteControlFrame(); reads `url` for its errors,
//                          touches nothing else;
//   io_loop.h              IoLoop, the type of `loop`: knows nothing of the rest;
//   signer_transport.h     the TCP layer under `ws`, and the teardown of its TLS.
// Every file runs handlers only through `loop`, and ends an operation that
// failed on an open connection through failure().
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include "common/result.h"
#include "connection/address.h"
#include "connection/deadline.h"
#include "connection/io_loop.h"
#include "connection/signer_connection.h"
#include "connection/signer_transport.h"

namespace connection {

namespace net = boost::asio;
namespace ssl = net::ssl;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = net::ip::tcp;
using Stream = websocket::stream<ssl::stream<SignerTransport>>;

struct SignerConnection::Impl {
  Impl(std::string url, Address address, std::chrono::seconds openLimit)
      : url(std::move(url)), address(std::move(address)), openLimit(openLimit) {}

  /// The data message being read: its first `filled` bytes of `payload` have
  /// arrived; the rest of `payload` is room for more.
  struct IncomingMessage {
    std::string payload;
    std::size_t filled = 0;
    bool armed = false;  // a read of it has been started
    bool done = false;   // it has ended: whole, or failed with `ec`
    beast::error_code ec;
  };

  /// A ping of ours whose pong marks a point in what the signer sends: a
  /// signer that handles its frames in order sends the pong after everything
  /// it sent before reading the ping.
  struct Barrier {
    bool awaited = false;            // its pong has not been taken yet
    std::string payload;             // of the ping, new for each one
    bool pongSeen = false;           // the pong has arrived
    bool messageBeforePong = false;  // a data message had begun when it did
  };

  std::string url;
  Address address;
  std::chrono::seconds openLimit;  // for opening and every reopening
  IncomingMessage incoming;        // the next data message
  std::deque<std::string> early;   // data messages that came before the opening ping's pong
  Barrier barrier;
  std::uint64_t pingsSent = 0;     // ever: each ping's payload is new
  bool answersPings = true;        // the last opening's ping got its pong
  BarrierOrder order = BarrierOrder::kNoBarrier;  // as the last startBarrier found it
  bool pingsAhead = false;         // some barrier found its pong first, ever
  std::uint64_t received = 0;      // payload bytes received, ever
  IoLoop loop{[this] { closeSocket(); }};  // declared before `ws`, which it outlives
  ssl::context tls{ssl::context::tls_client};
  bool trustLoaded = false;  // the trusted authorities are in `tls`
  std::optional<Stream> ws;  // present while open
  bool lost = false;
  bool closeReceived = false;  // the signer's close frame arrived during the current read
  Clock::time_point writeDeadline = Clock::time_point::max();
  Clock::time_point readDeadline = Clock::time_point::max();

  /// The TCP stream under TLS and WebSocket; only while `ws` is present.
  beast::tcp_stream& transport() { return beast::get_lowest_layer(*ws); }
  /// Closes the socket, if one is open, without any further exchange.
  void closeSocket() noexcept;

  // signer_connection.cpp: the transport's life and the read pump.

  /// Opens TCP, TLS and WebSocket within `limit` and starts reading. On
  /// failure nothing stays open.
  common::Status connect(std::chrono::seconds limit);
  /// Opens the connection (connect), then settles whether its signer answers pings.
  common::Status open();
  /// Sends the client close frame with status 1000 (close_frame.h) straight
  /// to the TLS stream and drops the transport without waiting for the
  /// signer's reply.
  void close();
  /// Closes the socket without any further exchange, lets every started
  /// operation finish (with an error) and marks the connection lost.
  void dropTransport();
  /// The error of a failed send or read, naming `operation`; the transport is dropped.
  common::Error failure(const std::string& operation, const beast::error_code& ec);
  /// The error of `operation` on a connection that is not open.
  common::Error lostError(const std::string& operation) const;
  /// What the stream calls for each control frame: pongs go to the barrier,
  /// a close brings the wait under way forward.
  void noteControlFrame(websocket::frame_type kind, beast::string_view payload);
  /// Hands the message read to `out` (moved when `out` is empty) and starts
  /// reading the next one; a failed read drops the transport instead, its
  /// error naming `operation`.
  common::Status deliver(std::string& out, const char* operation = "read");
  /// MessageChannel's calls, without the exception guard.
  common::Status sendText(std::string_view payload);
  common::Status readMessage(std::string& out);
  common::Result<bool> takeWaitingMessage(std::string& out, Clock::time_point finishBy);
  common::Result<bool> awaitMessage(std::string& out, Clock::time_point until, Clock::time_point finishBy);

  // opening.cpp

  /// Creates `ws` and opens it by `deadline`: TCP, TLS, WebSocket handshake.
  /// Errors read "dial URL: cause", the cause naming the step and `limit`.
  common::Status openStream(std::chrono::seconds limit, Clock::time_point deadline);

  // barrier.cpp

  /// Sends a new barrier ping by `deadline`; at the deadline the transport is
  /// dropped (the error naming `operation`). A write that fails is no failure
  /// here: it leaves no barrier, and the stream to the armed read, which fails
  /// too and tells why (a signer that dropped the connection, say, rather
  /// than "operation canceled").
  common::Status sendBarrierPing(Clock::time_point deadline, const char* operation = "write");
  /// MessageChannel's calls, without the exception guard.
  common::Status startBarrier();
  common::Result<bool> takeSurplusMessage(std::string& out, Clock::time_point finishBy);
  /// Right after opening: one ping, and at most `limit` to wait for its pong.
  /// Data messages that come first are kept in `early`. Without a pong in
  /// time, answersPings is false and barriers are off. A failure drops the
  /// transport; its error is the opening's ("dial ...").
  common::Status awaitOpeningPong(std::chrono::seconds limit);
  /// Marks the barrier's pong as seen when `payload` is its ping's.
  void notePong(beast::string_view payload);
};

}  // namespace connection
