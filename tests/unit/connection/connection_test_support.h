// Helpers shared by the connection tests.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "support/signer_fixture.h"

namespace connection {

/// The opening limit the connection tests use.
inline constexpr std::chrono::seconds kTestLimit{10};

/// Trusts the test CA.
class ConnectionTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { testsupport::trustTestCa(); }
};

/// A TCP socket listening on a free loopback port that never accepts: the
/// kernel completes the TCP handshake, and nothing ever answers.
class SilentListener {
 public:
  SilentListener() {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (fd_ < 0 || bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(fd_, 16) != 0 ||
        getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      ADD_FAILURE() << "cannot listen on the loopback interface";
      return;
    }
    port_ = ntohs(address.sin_port);
  }
  ~SilentListener() { close(); }
  SilentListener(const SilentListener&) = delete;
  SilentListener& operator=(const SilentListener&) = delete;

  int port() const { return port_; }
  void close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
  int port_ = 0;
};

/// A loopback port that refuses connections (it was free a moment ago).
inline int refusingPort() {
  SilentListener listener;
  return listener.port();
}

inline std::string loopbackUrl(int port, const std::string& path = "/signer/") {
  return "wss://127.0.0.1:" + std::to_string(port) + path;
}

}  // namespace connection
