// The signer connection over Boost.Beast: a WebSocket stream over OpenSSL over
// a TCP stream with expiry times, the same code on every platform. This file
// holds the connection's life (open, reopen, close, dropping the transport),
// the read pump and the public calls, each guarded so that no exception
// leaves it; opening.cpp opens the stream, barrier.cpp keeps the barriers,
// and every operation runs to its end on the calling thread (io_loop.h).
#include "connection/signer_connection.h"

#include <algorithm>
#include <array>
#include <exception>
#include <new>
#include <utility>

#include <boost/asio/write.hpp>

#include "connection/close_frame.h"
#include "connection/connection_state.h"
#include "connection/error_texts.h"

namespace connection {
namespace {

/// How long the close frame of close() may take to go out.
constexpr std::chrono::seconds kCloseBound{1};
/// How long the rest of a closing handshake that the signer started may take.
constexpr std::chrono::seconds kPeerCloseBound{1};
/// Bounds of the step by which a message's buffer grows: half the bytes
/// received so far, within these.
constexpr std::size_t kMinReadStep = 4 * 1024;
constexpr std::size_t kMaxReadStep = 16 * 1024 * 1024;

// The message read. Once the connection is open, a read of the next data
// message is always started; it moves on only while one of our calls runs
// the loop, so nothing reads in the background. Keeping it started is what
// lets a call see, without waiting, whether a message has arrived (or begun
// to) when no request asked for one.

/// Reads more of the current message. The payload grows in steps of half
/// what has arrived so far (each byte zero-filled once), never by a length
/// that a frame header announces.
void readSome(SignerConnection::Impl& c) {
  std::string& payload = c.incoming.payload;
  if (c.incoming.filled == payload.size()) {
    payload.resize(c.incoming.filled + std::clamp(c.incoming.filled / 2, kMinReadStep, kMaxReadStep));
  }
  c.ws->async_read_some(
      net::buffer(payload.data() + c.incoming.filled, payload.size() - c.incoming.filled),
      [&c](const beast::error_code& ec, std::size_t transferred) {
        c.incoming.filled += transferred;
        c.received += transferred;
        if (ec) {
          c.incoming.ec = ec;
          c.incoming.done = true;
        } else if (c.ws->is_message_done()) {
          c.incoming.payload.resize(c.incoming.filled);
          c.incoming.done = true;
        } else {
          readSome(c);
        }
      });
}

/// Starts reading the next data message into `incoming`.
void armRead(SignerConnection::Impl& c) {
  c.incoming = SignerConnection::Impl::IncomingMessage{};
  c.incoming.armed = true;
  readSome(c);
}

/// Hands the oldest message kept by the opening to `out`; false when none is kept.
bool takeEarly(SignerConnection::Impl& c, std::string& out) {
  if (c.early.empty()) return false;
  if (out.empty()) {
    out.swap(c.early.front());
  } else {
    out.append(c.early.front());
  }
  c.early.pop_front();
  return true;
}

}  // namespace

void SignerConnection::Impl::closeSocket() noexcept {
  beast::error_code ignored;
  if (ws) transport().socket().close(ignored);
}

common::Status SignerConnection::Impl::connect(std::chrono::seconds limit) {
  closeReceived = false;
  common::Status status = openStream(limit, deadlineAfter(limit));
  if (!status.ok()) {
    dropTransport();
    return status;
  }
  lost = false;
  writeDeadline = readDeadline = Clock::time_point::max();
  armRead(*this);
  return common::Status::Ok();
}

common::Status SignerConnection::Impl::open() {
  if (common::Status status = connect(openLimit); !status.ok()) return status;
  return awaitOpeningPong(openLimit);
}

void SignerConnection::Impl::close() {
  if (!lost && ws) {
    const std::array<unsigned char, 8> frame = normalCloseFrame();
    bool written = false;
    net::async_write(ws->next_layer(), net::buffer(frame),
                     [&](const beast::error_code&, std::size_t) { written = true; });
    (void)loop.runUntil(written, Clock::now() + kCloseBound);
  }
  dropTransport();
}

void SignerConnection::Impl::dropTransport() {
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

common::Error SignerConnection::Impl::failure(const std::string& operation, const beast::error_code& ec) {
  const bool closedBySigner = closeReceived || ec == websocket::error::closed;
  common::Error error = transferError(operation, url, ec, closedBySigner ? &ws->reason() : nullptr);
  dropTransport();
  return error;
}

common::Error SignerConnection::Impl::lostError(const std::string& operation) const {
  return closedConnectionError(operation, url);
}

void SignerConnection::Impl::noteControlFrame(websocket::frame_type kind, beast::string_view payload) {
  if (kind == websocket::frame_type::pong) {
    notePong(payload);
    return;
  }
  if (kind != websocket::frame_type::close) return;
  // The signer closes: answering and ending TLS need not wait for the read deadline.
  closeReceived = true;
  loop.shortenRun(Clock::now() + kPeerCloseBound);
}

common::Status SignerConnection::Impl::deliver(std::string& out, const char* operation) {
  if (incoming.ec) return failure(operation, incoming.ec);
  if (out.empty()) {
    out.swap(incoming.payload);
  } else {
    out.append(incoming.payload);
  }
  armRead(*this);
  return common::Status::Ok();
}

common::Status SignerConnection::Impl::sendText(std::string_view payload) {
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

common::Status SignerConnection::Impl::readMessage(std::string& out) {
  if (lost || !ws) return lostError("read");
  if (takeEarly(*this, out)) return common::Status::Ok();
  closeReceived = false;
  if (!loop.runUntil(incoming.done, readDeadline)) return failure("read", beast::error::timeout);
  return deliver(out);
}

common::Result<bool> SignerConnection::Impl::takeWaitingMessage(std::string& out, Clock::time_point finishBy) {
  if (lost || !ws) return lostError("read");
  if (takeEarly(*this, out)) return true;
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

common::Result<bool> SignerConnection::Impl::awaitMessage(std::string& out, Clock::time_point until,
                                                          Clock::time_point finishBy) {
  if (lost || !ws) return lostError("read");
  if (takeEarly(*this, out)) return true;
  closeReceived = false;
  loop.poll();
  // A message has begun once any of it is in (or it ended, failed included).
  auto began = [this] { return incoming.done || incoming.filled > 0 || !ws->is_message_done(); };
  if (!began() && !loop.runUntilTrue(began, until)) return false;
  if (!loop.runUntil(incoming.done, finishBy)) return failure("read", beast::error::timeout);
  common::Status status = deliver(out);
  if (!status.ok()) return status.error();
  return true;
}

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

BarrierOrder SignerConnection::barrierOrder() const { return impl_->order; }

bool SignerConnection::answersPingsAhead() const { return impl_->pingsAhead; }

common::Result<bool> SignerConnection::awaitMessage(std::string& out, Clock::time_point until,
                                                   Clock::time_point finishBy) {
  return guardedIo(*impl_, "read", [&] { return impl_->awaitMessage(out, until, finishBy); });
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
