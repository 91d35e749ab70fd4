// Helpers shared by the connection tests.
#pragma once

#include <chrono>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <utility>
#include <vector>
#include <string>

#include <gtest/gtest.h>

#include "connection/signer_connection.h"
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

/// Hex of an unmasked server frame: `first` is the FIN bit and the opcode
/// (0x81 a whole text message, 0x01 its first frame, 0x80 its last, 0x89 a
/// ping, 0x8A a pong); the payload is under 126 bytes.
inline std::string frameHex(unsigned first, const std::string& payload) {
  std::string hex;
  char byte[3];
  std::snprintf(byte, sizeof byte, "%02x", first);
  hex += byte;
  std::snprintf(byte, sizeof byte, "%02x", static_cast<unsigned>(payload.size()));
  hex += byte;
  for (unsigned char c : payload) {
    std::snprintf(byte, sizeof byte, "%02x", c);
    hex += byte;
  }
  return hex;
}

/// A loopback port that refuses connections (it was free a moment ago).
inline int refusingPort() {
  SilentListener listener;
  return listener.port();
}

inline std::string loopbackUrl(int port, const std::string& path = "/signer/") {
  return "wss://127.0.0.1:" + std::to_string(port) + path;
}

/// A request whose reply the stand-in sends as `script` (the members of its
/// "standin" object) says.
inline std::string scripted(const std::string& script) {
  return R"({"command":"test","standin":{)" + script + "}}";
}

/// A stand-in signer started by the test itself, with the arguments it needs.
class StartedSignerTest : public ConnectionTest {
 protected:
  /// Starts a stand-in with `signerArgs` and opens a connection to it within `limit`.
  void start(std::vector<std::string> signerArgs = {}, std::chrono::seconds limit = kTestLimit) {
    signer_ = std::make_unique<testsupport::StandinSigner>(testsupport::serverCertificate(), std::move(signerArgs));
    ASSERT_NE(signer_->port(), 0);
    auto opened = SignerConnection::open(signer_->url(), limit);
    ASSERT_TRUE(opened.ok()) << opened.message();
    conn_ = std::move(opened).value();
  }

  std::unique_ptr<testsupport::StandinSigner> signer_;
  std::unique_ptr<SignerConnection> conn_;
};

/// An open connection to a running stand-in signer.
class ExchangeTest : public ConnectionTest {
 protected:
  void SetUp() override {
    ConnectionTest::SetUp();
    ASSERT_NE(signer_.port(), 0);
    auto opened = SignerConnection::open(signer_.url(), kTestLimit);
    ASSERT_TRUE(opened.ok()) << opened.message();
    conn_ = std::move(opened).value();
  }

  /// Sends `request` and reads one message.
  std::string exchange(const std::string& request) {
    common::Status sent = conn_->sendText(request);
    EXPECT_TRUE(sent.ok()) << sent.message();
    std::string reply;
    common::Status read = conn_->readMessage(reply);
    EXPECT_TRUE(read.ok()) << read.message();
    return reply;
  }

  /// Index of the first log line equal to `line`, or -1.
  long logIndex(const std::string& line) const {
    std::vector<std::string> lines = signer_.logLines();
    auto it = std::find(lines.begin(), lines.end(), line);
    return it == lines.end() ? -1 : it - lines.begin();
  }

  testsupport::StandinSigner signer_;
  std::unique_ptr<SignerConnection> conn_;
};

}  // namespace connection
