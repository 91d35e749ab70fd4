/*
 * Gets loopback ports by binding to port 0, which makes the system pick a free one, and reading
 * the choice back.
 */
#include "support/ports.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>

#include <gtest/gtest.h>

namespace testsupport {

namespace net = boost::asio;

int unusedLoopbackPort() {
  net::io_context ioc;
  net::ip::tcp::acceptor acceptor(ioc, {net::ip::address_v4::loopback(), 0});
  // The acceptor closes on return, which frees the port; another process may take it before the
  // caller uses it.
  return acceptor.local_endpoint().port();
}

// The order matters: the acceptor uses the context, so it is declared after it and destroyed
// before it.
struct SilentTcpListener::Socket {
  net::io_context ioc;
  net::ip::tcp::acceptor acceptor{ioc};
};

SilentTcpListener::SilentTcpListener() : socket_(std::make_unique<Socket>()) {
  boost::system::error_code ec;
  const net::ip::tcp::endpoint endpoint(net::ip::address_v4::loopback(), 0);
  socket_->acceptor.open(endpoint.protocol(), ec);
  // Each step runs only if the one before worked, so ec keeps the first error for the message
  // below.
  if (!ec) socket_->acceptor.bind(endpoint, ec);
  if (!ec) socket_->acceptor.listen(16, ec);
  if (ec) {
    ADD_FAILURE() << "cannot listen on the loopback interface: " << ec.message();
    // The test goes on with port() still 0.
    return;
  }
  port_ = socket_->acceptor.local_endpoint().port();
}

SilentTcpListener::~SilentTcpListener() { close(); }

void SilentTcpListener::close() {
  boost::system::error_code ignored;
  socket_->acceptor.close(ignored);
}

}  // namespace testsupport
