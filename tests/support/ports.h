// Loopback ports for tests.
#pragma once

namespace testsupport {

/// A loopback port that was free a moment ago: nothing listens on it now.
int unusedLoopbackPort();

/// A TCP socket listening on a free loopback port that never accepts: the
/// kernel completes the TCP handshake, and nothing ever answers.
class SilentTcpListener {
 public:
  SilentTcpListener();
  ~SilentTcpListener() { close(); }
  SilentTcpListener(const SilentTcpListener&) = delete;
  SilentTcpListener& operator=(const SilentTcpListener&) = delete;

  int port() const { return port_; }
  void close();

 private:
  int fd_ = -1;
  int port_ = 0;
};

}  // namespace testsupport
