// Loopback ports for tests.
#pragma once

#include <chrono>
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

/// A TCP socket listening on a free loopback port that accepts every
/// connection and holds it open without a word: a peer that never answers,
/// which tells the test when something has connected.
class MuteTcpListener {
 public:
  MuteTcpListener();
  ~MuteTcpListener();
  MuteTcpListener(const MuteTcpListener&) = delete;
  MuteTcpListener& operator=(const MuteTcpListener&) = delete;

  int port() const { return port_; }
  /// Waits until a connection has been accepted; false after `limit`.
  bool waitForConnection(std::chrono::milliseconds limit = std::chrono::seconds(30)) const;

 private:
  struct State;
  std::unique_ptr<State> state_;
  int port_ = 0;
};

}  // namespace testsupport
