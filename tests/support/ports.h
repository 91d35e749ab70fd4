// Loopback ports for tests.
#pragma once

#include <memory>

namespace testsupport {

/// A loopback port that was free a moment ago, chosen at random below the
/// range the system hands out, so that no stand-in or connection of a test
/// running beside this one takes it before testar listens on it.
int unusedLoopbackPort();

/// A TCP socket listening on a free loopback port that never accepts: the
/// kernel completes the TCP handshake, and nothing ever answers.
class SilentTcpListener {
 public:
  SilentTcpListener();
  ~SilentTcpListener();
  SilentTcpListener(const SilentTcpListener&) = delete;
  SilentTcpListener& operator=(const SilentTcpListener&) = delete;

  int port() const { return port_; }
  void close();

 private:
  struct Socket;
  std::unique_ptr<Socket> socket_;
  int port_ = 0;
};

}  // namespace testsupport
