// The TCP stream under the signer connection's TLS, and the WebSocket teardown
// of that TLS stream. Private to src/connection.
//
// The WebSocket stream tears its transport down after the signer's close
// frame and after a violation of the protocol by the signer (a frame with
// reserved bits, a reserved opcode, a masked frame, text that is not UTF-8),
// and when that teardown fails it reports the teardown's error in place of
// what happened: "application data after close notify" instead of the frame
// that broke the protocol. The teardown here ends TLS and TCP the same way and
// always completes without error, so that the read reports the first cause.
// Nothing is lost: the connection is dropped after either anyway.
#pragma once

#include <utility>

#include <boost/asio/compose.hpp>
#include <boost/asio/ssl/stream.hpp>
#include <boost/beast/core/role.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/websocket/teardown.hpp>

namespace connection {

/// beast::tcp_stream as a type of its own, so that the WebSocket stream over
/// TLS over it finds the teardown below.
class SignerTransport : public boost::beast::tcp_stream {
 public:
  using boost::beast::tcp_stream::tcp_stream;
};

/// Ends TLS (close_notify both ways), then TCP as the WebSocket stream does;
/// calls `handler` with no error, however either step ended.
template <class Handler>
void async_teardown(boost::beast::role_type role, boost::asio::ssl::stream<SignerTransport>& stream,
                    Handler&& handler) {
  boost::asio::async_compose<Handler, void(boost::beast::error_code)>(
      [&stream, role, step = 0](auto& self, boost::beast::error_code = {}) mutable {
        switch (step++) {
          case 0:
            stream.async_shutdown(std::move(self));
            return;
          case 1: {
            boost::beast::tcp_stream& tcp = stream.next_layer();
            using boost::beast::websocket::async_teardown;
            async_teardown(role, tcp, std::move(self));
            return;
          }
          default:
            self.complete(boost::beast::error_code{});
        }
      },
      handler, stream);
}

}  // namespace connection
