#include "session.h"

#include <openssl/ssl.h>

#include <chrono>
#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio/io_context.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include "answers.h"
#include "frames.h"
#include "worker_session.h"

namespace standin {
namespace {

namespace net = boost::asio;
namespace ssl = net::ssl;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = net::ip::tcp;
using Stream = websocket::stream<ssl::stream<tcp::socket>>;

constexpr const char* kPath = "/signer/";
constexpr const char* kOrigin = "http://localhost/";

// Refuses with an ordinary HTTP response, as the WebSocket is not open yet. Errors are ignored
// because the connection ends either way.
void reject(ssl::stream<tcp::socket>& tls, const http::request<http::string_body>& request,
            http::status status) {
  http::response<http::string_body> response{status, request.version()};
  response.set(http::field::content_type, "text/plain");
  response.body() = std::string(http::obsolete_reason(status)) + "\n";
  response.prepare_payload();
  response.keep_alive(false);
  beast::error_code ignored;
  http::write(tls, response, ignored);
  tls.shutdown(ignored);
}

/// The opening handshake; false (and the answer sent) when it is refused.
bool acceptHandshake(Stream& ws, EventLog& log) {
  const char* sni = SSL_get_servername(ws.next_layer().native_handle(), TLSEXT_NAMETYPE_host_name);
  beast::error_code ec;
  beast::flat_buffer buffer;
  http::request<http::string_body> request;
  // Read here rather than by ws.accept, so that the path and origin can be checked before the
  // upgrade is granted.
  http::read(ws.next_layer(), buffer, request, ec);
  if (ec) {
    log.write("ended: reading the opening handshake: " + ec.message());
    return false;
  }
  std::string target(request.target());
  std::string origin(request[http::field::origin]);
  if (!websocket::is_upgrade(request)) {
    log.write("handshake: 400 " + target);
    reject(ws.next_layer(), request, http::status::bad_request);
    return false;
  }
  if (target != kPath) {
    log.write("handshake: 404 " + target);
    reject(ws.next_layer(), request, http::status::not_found);
    return false;
  }
  if (origin != kOrigin) {
    log.write("handshake: 403 " + origin);
    reject(ws.next_layer(), request, http::status::forbidden);
    return false;
  }
  std::string fields;
  for (const auto& field : request) {
    if (!fields.empty()) fields += ",";
    fields += std::string(field.name_string());
  }
  // Logged before the answer goes out, so a client that is open finds it logged.
  log.write("handshake: ok GET " + target + " host=" + std::string(request[http::field::host]) +
            " sni=" + (sni == nullptr ? "-" : sni) + " fields=" + fields);
  // Needs the parsed request, because its bytes have already been taken from the stream.
  ws.accept(request, ec);
  if (ec) {
    log.write("ended: accepting the opening handshake: " + ec.message());
    return false;
  }
  return true;
}

/// An extra message that the async ping mode sends later, while reading on.
struct Pending {
  std::string text;
  bool binary = false;
  std::chrono::steady_clock::time_point due;
};

/// Sends the answer as its script says; false when the connection is over.
/// In the async ping mode a delayed extra message is left in `pending`.
bool sendAnswer(Stream& ws, const Answer& answer, PingMode pings, std::optional<Pending>& pending) {
  const Script& script = answer.script;
  beast::error_code ec;
  if (script.nagle) beast::get_lowest_layer(ws).set_option(tcp::no_delay(false), ec);
  if (script.delayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(script.delayMs));
  if (script.raw) {
    net::write(ws.next_layer(), net::buffer(*script.raw), ec);
    if (ec) return false;
    if (!script.close && !script.drop) return true;
  }
  if (script.close) {
    ws.close(websocket::close_code::normal, ec);
    return false;
  }
  if (script.drop) {
    beast::get_lowest_layer(ws).shutdown(tcp::socket::shutdown_both, ec);
    beast::get_lowest_layer(ws).close(ec);
    return false;
  }
  if (script.noReply) return true;
  if (script.pingFirst) {
    ws.ping(websocket::ping_data(script.pingPayload.c_str()), ec);
    if (ec) return false;
  }
  ws.binary(script.binary);
  if (script.extra && script.messages == 1 && script.fragments == 1 && script.frameBytes == 0 &&
      !script.extraApart && script.extraDelayMs == 0) {
    // The reply and the extra message in one write: they arrive together.
    const unsigned char opcode = script.binary ? 0x2 : 0x1;
    const std::string both = frame(opcode, *answer.reply) + frame(opcode, *script.extra);
    net::write(ws.next_layer(), net::buffer(both), ec);
    return !ec;
  }
  for (std::string_view message : split(*answer.reply, script.messages)) {
    std::vector<std::string_view> pieces = frames(message, script);
    for (std::size_t i = 0; i < pieces.size(); ++i) {
      ws.write_some(i + 1 == pieces.size(), net::buffer(pieces[i].data(), pieces[i].size()), ec);
      if (ec) return false;
    }
  }
  if (!script.extra) return true;
  if (script.extraDelayMs > 0) {
    const auto delay = std::chrono::milliseconds(script.extraDelayMs);
    if (pings == PingMode::kAsync) {
      pending = Pending{*script.extra, script.binary, std::chrono::steady_clock::now() + delay};
      return true;
    }
    std::this_thread::sleep_for(delay);
  }
  ws.write(net::buffer(*script.extra), ec);
  return !ec;
}

/// Reads the next request while the pending extra message waits for its
/// time: pings are answered meanwhile (the read does that), and the message
/// goes out when due, also when the request came first.
void readWhilePending(Stream& ws, net::io_context& ioc, const Pending& pending, std::string& message,
                      beast::error_code& ec) {
  auto buffer = net::dynamic_buffer(message);
  bool read = false;
  bool sent = false;
  ws.async_read(buffer, [&](const beast::error_code& error, std::size_t) {
    ec = error;
    read = true;
  });
  net::steady_timer timer(ioc, pending.due);
  timer.async_wait([&](const beast::error_code& error) {
    if (error) {
      sent = true;  // cancelled: the connection is over
      return;
    }
    ws.binary(pending.binary);
    ws.async_write(net::buffer(pending.text), [&](const beast::error_code&, std::size_t) { sent = true; });
  });
  bool cancelled = false;
  ioc.restart();
  while (!read || !sent) {
    if (read && ec && !cancelled) {
      timer.cancel();
      cancelled = true;
    }
    ioc.run_one();
  }
}

/// Reads the next message frame by frame from the TLS stream, leaving pings
/// unanswered (a Beast read answers them); what else a read logs is logged
/// as serve() does. False when the connection is over.
bool readDroppingPings(Stream& ws, std::string& message, bool& binary, EventLog& log) {
  auto& tls = ws.next_layer();
  beast::error_code ec;
  auto readBytes = [&](void* into, std::size_t size) {
    net::read(tls, net::buffer(into, size), ec);
    if (ec) log.write("ended: " + ec.message());
    return !ec;
  };
  bool started = false;
  for (;;) {
    unsigned char head[2];
    if (!readBytes(head, 2)) return false;
    const bool fin = (head[0] & 0x80) != 0;
    const int opcode = head[0] & 0x0F;
    std::uint64_t size = head[1] & 0x7F;
    if (size >= 126) {
      unsigned char length[8];
      const std::size_t digits = size == 126 ? 2 : 8;
      if (!readBytes(length, digits)) return false;
      size = 0;
      for (std::size_t i = 0; i < digits; ++i) size = size << 8 | length[i];
    }
    unsigned char mask[4] = {0, 0, 0, 0};
    if ((head[1] & 0x80) != 0 && !readBytes(mask, 4)) return false;
    std::string payload(static_cast<std::size_t>(size), '\0');
    if (size > 0 && !readBytes(payload.data(), payload.size())) return false;
    for (std::size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<char>(payload[i] ^ mask[i % 4]);
    switch (opcode) {
      case 0x9:
        log.write("ping: " + payload);
        continue;
      case 0xA:
        log.write("pong: " + payload);
        continue;
      case 0x8:
        if (payload.size() >= 2) {
          log.write("close: " + std::to_string(static_cast<unsigned char>(payload[0]) << 8 |
                                                static_cast<unsigned char>(payload[1])));
        } else {
          log.write("ended: closed without a status");
        }
        return false;
      default:
        if (!started) binary = opcode == 0x2;
        started = true;
        message += payload;
        if (fin) return true;
    }
  }
}

void serve(tcp::socket accepted, ssl::context& tls, EventLog& log, const ServerBehaviour& behaviour) {
  const PingMode pings = behaviour.pings;
  beast::error_code ec;
  // The connection's own io_context, for the async ping mode's reads.
  net::io_context ioc;
  tcp::socket socket(ioc);
  const auto protocol = accepted.local_endpoint(ec).protocol();
  socket.assign(protocol, accepted.release(), ec);
  if (ec) {
    log.write("ended: " + ec.message());
    return;
  }
  socket.set_option(tcp::no_delay(true), ec);
  Stream ws(std::move(socket), tls);
  ws.next_layer().handshake(ssl::stream_base::server, ec);
  if (ec) {
    log.write("ended: TLS handshake: " + ec.message());
    return;
  }
  if (!acceptHandshake(ws, log)) return;
  ws.read_message_max(0);
  ws.auto_fragment(false);
  if (!behaviour.greeting.empty()) {
    ws.text(true);
    ws.write(net::buffer(behaviour.greeting), ec);
    if (ec) return;
  }
  if (behaviour.closeAtOpen) {
    ws.close(websocket::close_code::normal, ec);
    return;
  }
  if (behaviour.workers) {
    serveWithWorkers(ws.next_layer(), ioc, log, behaviour);
    return;
  }
  ws.control_callback([&log](websocket::frame_type kind, beast::string_view payload) {
    if (kind == websocket::frame_type::pong) log.write("pong: " + std::string(payload));
    if (kind == websocket::frame_type::ping) log.write("ping: " + std::string(payload));
  });
  std::optional<Pending> pending;
  for (;;) {
    std::string message;
    bool binary = false;
    if (pings == PingMode::kDrop) {
      if (!readDroppingPings(ws, message, binary, log)) return;
    } else {
      if (pending) {
        readWhilePending(ws, ioc, *pending, message, ec);
        pending.reset();
      } else {
        auto buffer = net::dynamic_buffer(message);
        ws.read(buffer, ec);
      }
      if (ws.reason().code != websocket::close_code::none) {
        log.write("close: " + std::to_string(ws.reason().code));
        return;
      }
      if (ec) {
        log.write("ended: " + ec.message());
        return;
      }
      binary = ws.got_binary();
    }
    if (log.enabled()) log.write((binary ? "request(binary): " : "request: ") + message);
    if (!sendAnswer(ws, answerRequest(message, behaviour.echo), pings, pending)) return;
  }
}

}  // namespace

void serveConnection(tcp::socket socket, ssl::context& tls, EventLog& log, const ServerBehaviour& behaviour) {
  try {
    serve(std::move(socket), tls, log, behaviour);
  } catch (const std::exception& e) {
    log.write(std::string("ended: ") + e.what());
  }
}

}  // namespace standin
