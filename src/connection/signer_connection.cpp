// The signer connection over Boost.Beast: a WebSocket stream over OpenSSL over
// a TCP stream with expiry times, the same code on every platform. Every
// operation runs to its end on the calling thread (io_loop.h). Only where the
// trusted certificates come from is the platform's (platform/trust_store.h).
#include "connection/signer_connection.h"

#include <openssl/rand.h>
#include <openssl/ssl.h>
#include <openssl/x509_vfy.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <array>
#include <deque>
#include <exception>
#include <optional>
#include <utility>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include "connection/error_texts.h"
#include "connection/io_loop.h"
#include "platform/trust_store.h"

namespace connection {
namespace {

namespace net = boost::asio;
namespace ssl = net::ssl;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = net::ip::tcp;
using Stream = websocket::stream<ssl::stream<beast::tcp_stream>>;

constexpr const char* kOrigin = "http://localhost/";
/// How long the close frame of close() may take to go out.
constexpr std::chrono::seconds kCloseBound{1};
/// How long the rest of a closing handshake that the signer started may take.
constexpr std::chrono::seconds kPeerCloseBound{1};
/// The longest wait for the pong of the ping sent right after opening.
constexpr std::chrono::seconds kOpeningPongBound{5};
/// Bounds of the step by which a message's buffer grows: half the bytes
/// received so far, within these.
constexpr std::size_t kMinReadStep = 4 * 1024;
constexpr std::size_t kMaxReadStep = 16 * 1024 * 1024;

/// The Host field: the host (IPv6 in brackets), with the port unless it is 443.
std::string hostField(const Address& address) {
  std::string host = address.host.find(':') != std::string::npos ? "[" + address.host + "]"
                                                                  : address.host;
  return address.port == "443" ? host : host + ":" + address.port;
}

}  // namespace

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
  std::uint64_t received = 0;      // payload bytes received, ever
  IoLoop loop{[this] { closeSocket(); }};  // declared before `ws`, which it outlives
  ssl::context tls{ssl::context::tls_client};
  bool trustLoaded = false;  // the trusted authorities are in `tls`
  std::optional<Stream> ws;  // present while open
  bool lost = false;
  bool closeReceived = false;  // the signer's close frame arrived during the current read
  Clock::time_point writeDeadline = Clock::time_point::max();
  Clock::time_point readDeadline = Clock::time_point::max();

  beast::tcp_stream& transport() { return beast::get_lowest_layer(*ws); }

  /// Closes the socket, if one is open, without any further exchange.
  void closeSocket() noexcept {
    beast::error_code ignored;
    if (ws) transport().socket().close(ignored);
  }

  /// Opens TCP, TLS and WebSocket within `limit`. On failure nothing stays open.
  common::Status connect(std::chrono::seconds limit) {
    common::Status status = connectSteps(limit, deadlineAfter(limit));
    if (!status.ok()) {
      dropTransport();
      return status;
    }
    lost = false;
    writeDeadline = readDeadline = Clock::time_point::max();
    armRead();
    return common::Status::Ok();
  }

  common::Status connectSteps(std::chrono::seconds limit, Clock::time_point deadline) {
    auto fail = [&](const std::string& cause) {
      return common::Error{"dial " + url + ": " + cause, common::ErrorKind::kConnection};
    };
    ws.reset();
    closeReceived = false;
    beast::error_code ec;
    if (!trustLoaded) {
      common::Status trusted = platform::addTrustedCertificates(SSL_CTX_get_cert_store(tls.native_handle()));
      if (!trusted.ok()) return fail(trusted.message());
      trustLoaded = true;
    }
    ws.emplace(loop.context(), tls);

    // Certificate checks: the chain, and the address's IP or host name.
    SSL* ssl = ws->next_layer().native_handle();
    X509_VERIFY_PARAM* param = SSL_get0_param(ssl);
    net::ip::address ip = net::ip::make_address(address.host, ec);
    bool isIp = !ec;
    if (isIp) {
      if (X509_VERIFY_PARAM_set1_ip_asc(param, address.host.c_str()) != 1) {
        return fail("cannot check the certificate against " + address.host);
      }
    } else {
      X509_VERIFY_PARAM_set_hostflags(param, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
      if (X509_VERIFY_PARAM_set1_host(param, address.host.c_str(), 0) != 1 ||
          SSL_set_tlsext_host_name(ssl, address.host.c_str()) != 1) {
        return fail("cannot check the certificate against " + address.host);
      }
    }
    ws->next_layer().set_verify_mode(ssl::verify_peer, ec);
    if (ec) return fail("setting up TLS: " + describe(ec));

    // TCP.
    transport().expires_at(deadline);
    if (isIp) {
      tcp::endpoint endpoint(ip, static_cast<unsigned short>(std::stoul(address.port)));
      ec = loop.run([&](auto handler) { transport().async_connect(endpoint, std::move(handler)); });
    } else {
      tcp::resolver::results_type endpoints;
      bool timedOut = false;
      ec = resolve(deadline, endpoints, timedOut);
      std::string resolving = "resolving " + address.host + ": ";
      if (timedOut) return fail(resolving + "no answer within " + secondsText(limit));
      if (ec) return fail(resolving + describe(ec));
      ec = loop.run([&](auto handler) { transport().async_connect(endpoints, std::move(handler)); });
    }
    if (ec == beast::error::timeout) return fail("no TCP connection within " + secondsText(limit));
    if (ec == net::error::connection_refused) {
      common::Error refused = fail(describe(ec));
      refused.kind = common::ErrorKind::kRefused;
      return refused;
    }
    if (ec) return fail(describe(ec));
    // Requests go out at once, never held back to be joined with later bytes.
    transport().socket().set_option(tcp::no_delay(true), ec);

    // TLS.
    transport().expires_at(deadline);
    ec = loop.run([&](auto handler) {
      ws->next_layer().async_handshake(ssl::stream_base::client, std::move(handler));
    });
    if (ec == beast::error::timeout) return fail("no TLS handshake within " + secondsText(limit));
    if (ec) {
      long verified = SSL_get_verify_result(ssl);
      if (verified != X509_V_OK) {
        common::Error untrusted = fail(std::string("TLS handshake: certificate verify failed: ") +
                                       X509_verify_cert_error_string(verified));
        untrusted.kind = common::ErrorKind::kUntrusted;
        return untrusted;
      }
      return fail("TLS handshake: " + describe(ec));
    }

    // WebSocket.
    ws->set_option(websocket::stream_base::timeout{websocket::stream_base::none(),
                                                   websocket::stream_base::none(), false});
    ws->set_option(websocket::stream_base::decorator([](websocket::request_type& request) {
      request.erase(http::field::user_agent);
      request.set(http::field::origin, kOrigin);
    }));
    ws->read_message_max(0);
    ws->auto_fragment(false);
    ws->text(true);
    ws->control_callback([this](websocket::frame_type kind, beast::string_view payload) {
      if (kind == websocket::frame_type::pong) {
        if (barrier.awaited && !barrier.pongSeen && payload == barrier.payload) {
          barrier.pongSeen = true;
          barrier.messageBeforePong = !ws->is_message_done();
        }
        return;
      }
      if (kind != websocket::frame_type::close) return;
      // The signer closes: answering and ending TLS need not wait for the read deadline.
      closeReceived = true;
      loop.shortenRun(Clock::now() + kPeerCloseBound);
    });
    websocket::response_type response;
    transport().expires_at(deadline);
    ec = loop.run([&](auto handler) {
      ws->async_handshake(response, hostField(address), address.path, std::move(handler));
    });
    transport().expires_never();
    if (ec == beast::error::timeout) return fail("no WebSocket handshake within " + secondsText(limit));
    if (ec == websocket::error::upgrade_declined) {
      std::string reason(response.reason());
      return fail("WebSocket handshake rejected: HTTP " + std::to_string(response.result_int()) +
                  (reason.empty() ? "" : " " + reason));
    }
    if (ec) return fail("WebSocket handshake: " + describe(ec));
    return common::Status::Ok();
  }

  /// Resolves the host name; the timer cancels the lookup at the deadline.
  beast::error_code resolve(Clock::time_point deadline, tcp::resolver::results_type& endpoints,
                            bool& timedOut) {
    tcp::resolver resolver(loop.context());
    net::steady_timer timer(loop.context(), deadline);
    beast::error_code result = net::error::operation_aborted;
    resolver.async_resolve(address.host, address.port, tcp::resolver::numeric_service,
                           [&](const beast::error_code& ec, tcp::resolver::results_type found) {
                             result = ec;
                             endpoints = std::move(found);
                             timer.cancel();
                           });
    timer.async_wait([&](const beast::error_code& ec) {
      if (ec) return;
      timedOut = true;
      resolver.cancel();
    });
    loop.runToCompletion();
    return result;
  }

  /// Closes the socket without any further exchange, lets every started
  /// operation finish (with an error) and marks the connection lost.
  void dropTransport() {
    if (ws) {
      beast::error_code ignored;
      transport().socket().shutdown(tcp::socket::shutdown_both, ignored);
      transport().close();
      loop.finishAll();
      ws.reset();
    }
    incoming = IncomingMessage{};
    early.clear();
    barrier = Barrier{};
    lost = true;
  }

  /// The error of a failed send or read; the transport is dropped.
  common::Error failure(const std::string& operation, const beast::error_code& ec) {
    const bool closedBySigner = closeReceived || ec == websocket::error::closed;
    common::Error error = transferError(operation, url, ec, closedBySigner ? &ws->reason() : nullptr);
    dropTransport();
    return error;
  }

  common::Error lostError(const std::string& operation) const { return closedConnectionError(operation, url); }

  // The message read. Once the connection is open, a read of the next data
  // message is always started; it moves on only while one of our calls runs
  // the loop, so nothing reads in the background. Keeping it started
  // is what lets a call see, without waiting, whether a message has arrived
  // (or begun to) when no request asked for one.

  /// Starts reading the next data message into `incoming`.
  void armRead() {
    incoming = IncomingMessage{};
    incoming.armed = true;
    readSome();
  }

  /// Reads more of the current message. The payload grows in steps of half
  /// what has arrived so far (each byte zero-filled once), never by a length
  /// that a frame header announces.
  void readSome() {
    std::string& payload = incoming.payload;
    if (incoming.filled == payload.size()) {
      payload.resize(incoming.filled + std::clamp(incoming.filled / 2, kMinReadStep, kMaxReadStep));
    }
    ws->async_read_some(
        net::buffer(payload.data() + incoming.filled, payload.size() - incoming.filled),
        [this](const beast::error_code& ec, std::size_t transferred) {
          incoming.filled += transferred;
          received += transferred;
          if (ec) {
            incoming.ec = ec;
            incoming.done = true;
          } else if (ws->is_message_done()) {
            incoming.payload.resize(incoming.filled);
            incoming.done = true;
          } else {
            readSome();
          }
        });
  }

  /// Hands the message read to `out` (moved when `out` is empty) and starts
  /// reading the next one; a failed read drops the transport instead, its
  /// error naming `operation`.
  common::Status deliver(std::string& out, const char* operation = "read") {
    if (incoming.ec) return failure(operation, incoming.ec);
    if (out.empty()) {
      out.swap(incoming.payload);
    } else {
      out.append(incoming.payload);
    }
    armRead();
    return common::Status::Ok();
  }

  common::Status sendText(std::string_view payload) {
    if (lost || !ws) return lostError("write");
    closeReceived = false;
    bool written = false;
    beast::error_code ec;
    // A send that can complete at once would beat the deadline: check first.
    if (Clock::now() < writeDeadline) {
      ws->text(true);
      ws->async_write(net::buffer(payload.data(), payload.size()),
                      [&](const beast::error_code& error, std::size_t) {
                        ec = error;
                        written = true;
                      });
    }
    if (!loop.runUntil(written, writeDeadline)) return failure("write", beast::error::timeout);
    if (ec) return failure("write", ec);
    // The barrier's ping follows the request (see startBarrier).
    if (answersPings) return sendBarrierPing(writeDeadline);
    return common::Status::Ok();
  }

  /// Hands the oldest message kept by the opening to `out`; false when none is kept.
  bool takeEarly(std::string& out) {
    if (early.empty()) return false;
    if (out.empty()) {
      out.swap(early.front());
    } else {
      out.append(early.front());
    }
    early.pop_front();
    return true;
  }

  common::Status readMessage(std::string& out) {
    if (lost || !ws) return lostError("read");
    if (takeEarly(out)) return common::Status::Ok();
    closeReceived = false;
    if (!loop.runUntil(incoming.done, readDeadline)) return failure("read", beast::error::timeout);
    return deliver(out);
  }

  common::Result<bool> takeWaitingMessage(std::string& out, Clock::time_point finishBy) {
    if (lost || !ws) return lostError("read");
    if (takeEarly(out)) return true;
    closeReceived = false;
    // Whatever has already arrived is read now; nothing waits for more.
    loop.poll();
    if (!incoming.done) {
      // A message whose first frame has arrived is taken whole.
      if (ws->is_message_done()) return false;
      if (!loop.runUntil(incoming.done, finishBy)) return failure("read", beast::error::timeout);
    }
    common::Status status = deliver(out);
    if (!status.ok()) return status.error();
    return true;
  }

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

  /// Sends a new barrier ping by `deadline`; at the deadline the transport is
  /// dropped (the error naming `operation`). A write that fails is no failure here: it leaves no barrier,
  /// and the stream to the armed read, which fails too and tells why (a
  /// signer that dropped the connection, say, rather than "operation
  /// canceled").
  common::Status sendBarrierPing(Clock::time_point deadline, const char* operation = "write") {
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

  enum class BarrierStep {
    kMessage,   ///< `incoming` holds a whole message that came before the pong.
    kPong,      ///< The pong came and nothing before it is left; the barrier is over.
    kDeadline,  ///< Neither by the deadline.
  };

  /// Runs until the next message before the barrier's pong is whole, or the pong.
  BarrierStep awaitBarrier(Clock::time_point deadline) {
    if (!incoming.done && !barrier.pongSeen &&
        !loop.runUntilTrue([this] { return incoming.done || barrier.pongSeen; }, deadline)) {
      return BarrierStep::kDeadline;
    }
    if (barrier.pongSeen && !barrier.messageBeforePong) {
      barrier = Barrier{};
      return BarrierStep::kPong;
    }
    if (!loop.runUntil(incoming.done, deadline)) return BarrierStep::kDeadline;
    barrier.messageBeforePong = false;
    return BarrierStep::kMessage;
  }

  common::Status startBarrier() {
    if (lost || !ws) return lostError("write");
    // The loop has not run since the answer's last message was taken:
    // a pong seen by now came before the answer ended.
    if (!answersPings || (barrier.awaited && !barrier.pongSeen)) return common::Status::Ok();
    closeReceived = false;
    return sendBarrierPing(writeDeadline);
  }

  common::Result<bool> takeSurplusMessage(std::string& out, Clock::time_point finishBy) {
    if (!barrier.awaited) return takeWaitingMessage(out, finishBy);
    if (lost || !ws) return lostError("read");
    closeReceived = false;
    switch (awaitBarrier(finishBy)) {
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

  /// Right after opening: one ping, and at most `limit` to wait for its pong.
  /// Data messages that come first are kept for takeWaitingMessage. Without
  /// a pong in time, answersPings is false and barriers are off. A failure
  /// drops the transport; its error is the opening's ("dial ...").
  common::Status awaitOpeningPong(std::chrono::seconds limit) {
    const Clock::time_point deadline = deadlineAfter(std::min(limit, kOpeningPongBound));
    answersPings = true;
    closeReceived = false;
    if (common::Status sent = sendBarrierPing(deadline, "dial"); !sent.ok()) return sent;
    for (;;) {
      switch (awaitBarrier(deadline)) {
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

  /// Opens the connection (connect), then settles whether its signer answers pings.
  common::Status open() {
    if (common::Status status = connect(openLimit); !status.ok()) return status;
    return awaitOpeningPong(openLimit);
  }

  /// Sends the client close frame with status 1000 (masked, as a client must)
  /// straight to the TLS stream and drops the transport without waiting for
  /// the signer's reply.
  void close() {
    if (!lost && ws) {
      std::array<unsigned char, 8> frame{0x88, 0x82, 0, 0, 0, 0, 0x03, 0xE8};
      if (RAND_bytes(frame.data() + 2, 4) != 1) frame[2] = 0x5a;
      frame[6] ^= frame[2];
      frame[7] ^= frame[3];
      bool written = false;
      net::async_write(ws->next_layer(), net::buffer(frame),
                       [&](const beast::error_code&, std::size_t) { written = true; });
      (void)loop.runUntil(written, Clock::now() + kCloseBound);
    }
    dropTransport();
  }
};

// SignerConnection itself: exceptions turned into errors, calls forwarded to Impl.

namespace {

/// Runs `body`, turning an exception (memory exhaustion, a failing constructor
/// deep in the platform's libraries) into an error of `kind` that names `what`.
template <typename Body>
auto guarded(const std::string& what, common::ErrorKind kind, Body&& body) -> decltype(body()) {
  try {
    return body();
  } catch (const std::exception& e) {
    return common::Error{what + ": " + e.what(), kind};
  }
}

/// The same for an operation on an open connection, which is then dropped.
/// Memory exhaustion keeps its own kind, so that callers can say so.
template <typename Body>
auto guardedIo(SignerConnection::Impl& impl, const std::string& operation, Body&& body)
    -> decltype(body()) {
  try {
    return body();
  } catch (const std::bad_alloc&) {
    impl.dropTransport();
    return common::Error{operation + " " + impl.url + ": out of memory",
                         common::ErrorKind::kOutOfMemory};
  } catch (const std::exception& e) {
    impl.dropTransport();
    return common::Error{operation + " " + impl.url + ": " + e.what(),
                         common::ErrorKind::kConnection};
  }
}

/// The connection, opened within `limit`; with `pingFirst`, also its opening ping's wait.
common::Result<std::unique_ptr<SignerConnection::Impl>> openImpl(const std::string& url,
                                                                 std::chrono::seconds limit, bool pingFirst) {
  auto address = parseAddress(url);
  if (!address.ok()) return address.error();
  return guarded("dial " + url, common::ErrorKind::kConnection,
                 [&]() -> common::Result<std::unique_ptr<SignerConnection::Impl>> {
                   auto impl = std::make_unique<SignerConnection::Impl>(url, address.value(), limit);
                   common::Status status = pingFirst ? impl->open() : impl->connect(limit);
                   if (!status.ok()) return status.error();
                   return impl;
                 });
}

}  // namespace

common::Result<std::unique_ptr<SignerConnection>> SignerConnection::open(const std::string& url,
                                                                         std::chrono::seconds limit) {
  auto impl = openImpl(url, limit, true);
  if (!impl.ok()) return impl.error();
  return std::unique_ptr<SignerConnection>(new SignerConnection(std::move(impl).value()));
}

SignerConnection::SignerConnection(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

SignerConnection::~SignerConnection() { close(); }

const std::string& SignerConnection::url() const { return impl_->url; }

bool SignerConnection::lost() const { return impl_->lost; }

common::Status SignerConnection::reopen() {
  return guardedIo(*impl_, "dial", [&] {
    impl_->close();
    return impl_->open();
  });
}

common::Status SignerConnection::setWriteDeadline(Clock::time_point deadline) {
  if (impl_->lost) return impl_->lostError("set write deadline on");
  impl_->writeDeadline = deadline;
  return common::Status::Ok();
}

common::Status SignerConnection::sendText(std::string_view payload) {
  return guardedIo(*impl_, "write", [&] { return impl_->sendText(payload); });
}

common::Status SignerConnection::setReadDeadline(Clock::time_point deadline) {
  if (impl_->lost) return impl_->lostError("set read deadline on");
  impl_->readDeadline = deadline;
  return common::Status::Ok();
}

common::Status SignerConnection::readMessage(std::string& out) {
  return guardedIo(*impl_, "read", [&] { return impl_->readMessage(out); });
}

common::Result<bool> SignerConnection::takeWaitingMessage(std::string& out,
                                                         Clock::time_point finishBy) {
  return guardedIo(*impl_, "read", [&] { return impl_->takeWaitingMessage(out, finishBy); });
}

common::Status SignerConnection::startBarrier() {
  return guardedIo(*impl_, "write", [&] { return impl_->startBarrier(); });
}

common::Result<bool> SignerConnection::takeSurplusMessage(std::string& out,
                                                         Clock::time_point finishBy) {
  return guardedIo(*impl_, "read", [&] { return impl_->takeSurplusMessage(out, finishBy); });
}

bool SignerConnection::answersPings() const { return impl_->answersPings; }

std::uint64_t SignerConnection::bytesReceived() const { return impl_->received; }

void SignerConnection::close() {
  try {
    impl_->close();
  } catch (const std::exception&) {
    impl_->lost = true;  // ignored, as every failure of close
  }
}

common::Status probe(const std::string& url, std::chrono::seconds limit) {
  auto impl = openImpl(url, limit, false);
  if (!impl.ok()) return impl.error();
  try {
    impl.value()->close();
  } catch (const std::exception&) {
    // The probe succeeded; its close is not looked at.
  }
  return common::Status::Ok();
}

}  // namespace connection
