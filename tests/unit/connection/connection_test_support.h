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

#include "support/ports.h"
#include "support/signer_fixture.h"

namespace connection {

/// The opening limit the connection tests use.
inline constexpr std::chrono::seconds kTestLimit{10};

/// Trusts the test CA.
class ConnectionTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { testsupport::trustTestCa(); }
};

using SilentListener = testsupport::SilentTcpListener;

/// A loopback port that refuses connections (it was free a moment ago).
inline int refusingPort() {
  SilentListener listener;
  return listener.port();
}

inline std::string loopbackUrl(int port, const std::string& path = "/signer/") {
  return "wss://127.0.0.1:" + std::to_string(port) + path;
}

}  // namespace connection
