#include "support/ports.h"

#include <condition_variable>
#include <list>
#include <mutex>
#include <random>
#include <thread>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>

#include <gtest/gtest.h>

namespace testsupport {

namespace net = boost::asio;

int unusedLoopbackPort() {
  // Not a port the system hands out: every stand-in listens on port 0 and
  // every connection takes a local port, both from the ephemeral range
  // (32768 and up on Linux, 49152 and up on Windows), so a port chosen there
  // and given to testar a moment later could be taken by a test running
  // beside this one. Below that range only callers of this function choose,
  // and at random.
  static std::mt19937 pick{std::random_device{}()};
  std::uniform_int_distribution<int> range(10000, 32000);
  net::io_context ioc;
  for (int attempt = 0; attempt < 100; ++attempt) {
    const int port = range(pick);
    boost::system::error_code ec;
    net::ip::tcp::acceptor acceptor(ioc);
    const net::ip::tcp::endpoint endpoint(net::ip::address_v4::loopback(), static_cast<unsigned short>(port));
    acceptor.open(endpoint.protocol(), ec);
    if (!ec) acceptor.bind(endpoint, ec);
    if (!ec) return port;
  }
  ADD_FAILURE() << "no free loopback port between 10000 and 32000";
  return 0;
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

struct MuteTcpListener::State {
  net::io_context ioc;
  net::ip::tcp::acceptor acceptor{ioc};
  std::list<net::ip::tcp::socket> held;  // the accepted connections, kept open
  std::mutex mutex;
  std::condition_variable accepted;
  int connections = 0;
  std::thread loop;

  void acceptNext() {
    held.emplace_back(ioc);
    acceptor.async_accept(held.back(), [this](const boost::system::error_code& ec) {
      if (ec) return;  // closed
      {
        std::lock_guard lock(mutex);
        ++connections;
      }
      accepted.notify_all();
      acceptNext();
    });
  }
};

MuteTcpListener::MuteTcpListener() : state_(std::make_unique<State>()) {
  boost::system::error_code ec;
  const net::ip::tcp::endpoint endpoint(net::ip::address_v4::loopback(), 0);
  state_->acceptor.open(endpoint.protocol(), ec);
  if (!ec) state_->acceptor.bind(endpoint, ec);
  if (!ec) state_->acceptor.listen(16, ec);
  if (ec) {
    ADD_FAILURE() << "cannot listen on the loopback interface: " << ec.message();
    return;
  }
  port_ = state_->acceptor.local_endpoint().port();
  state_->acceptNext();
  state_->loop = std::thread([state = state_.get()] { state->ioc.run(); });
}

MuteTcpListener::~MuteTcpListener() {
  state_->ioc.stop();
  if (state_->loop.joinable()) state_->loop.join();
}

bool MuteTcpListener::waitForConnection(std::chrono::milliseconds limit) const {
  std::unique_lock lock(state_->mutex);
  return state_->accepted.wait_for(lock, limit, [this] { return state_->connections > 0; });
}

}  // namespace testsupport
