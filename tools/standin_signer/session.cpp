#include "session.h"

#include <openssl/ssl.h>

#include <chrono>
#include <exception>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include "answers.h"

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

/// `text` cut into `count` consecutive pieces of nearly equal size.
std::vector<std::string_view> split(std::string_view text, int count) {
  std::vector<std::string_view> pieces;
  std::size_t n = static_cast<std::size_t>(count);
  for (std::size_t i = 0; i < n; ++i) {
    std::size_t begin = text.size() * i / n;
    std::size_t end = text.size() * (i + 1) / n;
    pieces.push_back(text.substr(begin, end - begin));
  }
  return pieces;
}

/// One message's frames as the script says: pieces of frameBytes bytes (the
/// last one shorter; one empty frame for an empty message), or `fragments`
/// pieces of nearly equal size.
std::vector<std::string_view> frames(std::string_view message, const Script& script) {
  if (script.frameBytes == 0) return split(message, script.fragments);
  std::vector<std::string_view> pieces;
  std::size_t begin = 0;
  do {
    pieces.push_back(message.substr(begin, script.frameBytes));
    begin += script.frameBytes;
  } while (begin < message.size());
  return pieces;
}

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
  ws.accept(request, ec);
  if (ec) {
    log.write("ended: accepting the opening handshake: " + ec.message());
    return false;
  }
  return true;
}

/// An unmasked server frame (FIN set) of `opcode` holding `payload`.
std::string frame(unsigned char opcode, std::string_view payload) {
  std::string out(1, static_cast<char>(0x80 | opcode));
  const std::size_t size = payload.size();
  if (size < 126) {
    out += static_cast<char>(size);
  } else if (size <= 0xFFFF) {
    out += static_cast<char>(126);
    for (int shift = 8; shift >= 0; shift -= 8) out += static_cast<char>((size >> shift) & 0xFF);
  } else {
    out += static_cast<char>(127);
    for (int shift = 56; shift >= 0; shift -= 8) out += static_cast<char>((size >> shift) & 0xFF);
  }
  out.append(payload);
  return out;
}

/// Sends the answer as its script says; false when the connection is over.
bool sendAnswer(Stream& ws, const Answer& answer) {
  const Script& script = answer.script;
  beast::error_code ec;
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
  if (script.extra && script.extraDelayMs == 0 && script.messages == 1 && script.fragments == 1 &&
      script.frameBytes == 0) {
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
  if (script.extra) {
    if (script.extraDelayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(script.extraDelayMs));
    ws.write(net::buffer(*script.extra), ec);
    if (ec) return false;
  }
  return true;
}

void serve(tcp::socket socket, ssl::context& tls, EventLog& log) {
  beast::error_code ec;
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
  ws.control_callback([&log](websocket::frame_type kind, beast::string_view payload) {
    if (kind == websocket::frame_type::pong) log.write("pong: " + std::string(payload));
  });
  for (;;) {
    std::string message;
    auto buffer = net::dynamic_buffer(message);
    ws.read(buffer, ec);
    if (ws.reason().code != websocket::close_code::none) {
      log.write("close: " + std::to_string(ws.reason().code));
      return;
    }
    if (ec) {
      log.write("ended: " + ec.message());
      return;
    }
    if (log.enabled()) log.write((ws.got_binary() ? "request(binary): " : "request: ") + message);
    if (!sendAnswer(ws, answerRequest(message))) return;
  }
}

}  // namespace

void serveConnection(tcp::socket socket, ssl::context& tls, EventLog& log) {
  try {
    serve(std::move(socket), tls, log);
  } catch (const std::exception& e) {
    log.write(std::string("ended: ") + e.what());
  }
}

}  // namespace standin
