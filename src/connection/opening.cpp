// Opening the signer connection, in the order of the protocol: the certificate
// checks set up (the chain, and the address's IP or host name; a host name
// also goes out as the server name), TCP (a host name resolved first), the
// TLS handshake, then the WebSocket handshake with origin "http://localhost/".
// One deadline bounds every step; each step's error says which step failed.
// Only where the trusted certificates come from is the platform's
// (platform/trust_store.h).
#include <openssl/ssl.h>
#include <openssl/x509_vfy.h>
#include <openssl/x509v3.h>

#include <string>
#include <utility>

#include <boost/asio/steady_timer.hpp>
#include <boost/beast/http.hpp>

#include "connection/connection_state.h"
#include "connection/error_texts.h"
#include "platform/trust_store.h"

namespace connection {
namespace {

constexpr const char* kOrigin = "http://localhost/";

/// The Host field: the host (IPv6 in brackets), with the port unless it is 443.
std::string hostField(const Address& address) {
  std::string host = address.host.find(':') != std::string::npos ? "[" + address.host + "]"
                                                                  : address.host;
  return address.port == "443" ? host : host + ":" + address.port;
}

/// Resolves the host name of `address`; a timer cancels the lookup at the deadline.
beast::error_code resolve(IoLoop& loop, const Address& address, Clock::time_point deadline,
                          tcp::resolver::results_type& endpoints, bool& timedOut) {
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

}  // namespace

common::Status SignerConnection::Impl::openStream(std::chrono::seconds limit, Clock::time_point deadline) {
  auto fail = [&](const std::string& cause) {
    return common::Error{"dial " + url + ": " + cause, common::ErrorKind::kConnection};
  };
  ws.reset();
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
    ec = resolve(loop, address, deadline, endpoints, timedOut);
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
    noteControlFrame(kind, payload);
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

}  // namespace connection
