// The readiness probe: a full opening, then an immediate close.
#include <chrono>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "connection/signer_connection.h"
#include "connection_test_support.h"
#include "platform_texts.h"

namespace connection {
namespace {

using ::testing::HasSubstr;
using namespace std::chrono_literals;

using ProbeTest = ConnectionTest;

TEST_F(ProbeTest, SucceedsAgainstARunningSignerAndClosesWithStatus1000) {
  testsupport::StandinSigner signer;
  common::Status status = probe(signer.url(), 5s);
  ASSERT_TRUE(status.ok()) << status.message();
  // Waiting for the close comes before the scan below: the close frame is the last thing the probe
  // sends, so once it is logged the log also holds whatever came ahead of it.
  EXPECT_TRUE(signer.waitForLogLine("close: 1000"));
  // Nothing was sent on the probe's connection, not even a ping.
  for (const std::string& line : signer.logLines()) {
    EXPECT_THAT(line, ::testing::Not(HasSubstr("request")));
    EXPECT_THAT(line, ::testing::Not(HasSubstr("ping")));
  }
}

TEST_F(ProbeTest, ClosedPortFailsPromptly) {
  std::string url = loopbackUrl(refusingPort());
  auto start = Clock::now();
  common::Status status = probe(url, 30s);
  // The bound lies far below the 30 s limit, so a probe that sat out its limit instead of
  // reporting the refusal would fail here.
  EXPECT_LT(Clock::now() - start, 5s);
  EXPECT_EQ(status.message(), "dial " + url + ": " + refusedCause());
}

TEST_F(ProbeTest, SilentPeerIsGivenUpAtTheLimit) {
  SilentListener listener;
  std::string url = loopbackUrl(listener.port());
  auto start = Clock::now();
  common::Status status = probe(url, 1s);
  // The slack above the 1 s limit is for slow machines; the limit itself is pinned by the message,
  // which names it.
  EXPECT_LT(Clock::now() - start, 10s);
  EXPECT_EQ(status.message(), "dial " + url + ": " + silentPeerCause("1 s"));
}

TEST_F(ProbeTest, RefusedHandshakeIsAFailedProbe) {
  testsupport::StandinSigner signer;
  // The path "/" replaces the signer's own, so TCP and TLS succeed and the failure comes from the
  // HTTP answer to the WebSocket upgrade.
  common::Status status = probe(loopbackUrl(signer.port(), "/"), 5s);
  EXPECT_THAT(status.message(), HasSubstr("HTTP 404"));
}

TEST_F(ProbeTest, AddressThatDoesNotParseFailsWithTheParserTextAlone) {
  // The text has no "dial" prefix, unlike the failures above, because the address is rejected
  // before a connection is tried.
  EXPECT_EQ(probe("ws://127.0.0.1:1/signer/", 5s).message(),
            "parse \"ws://127.0.0.1:1/signer/\": unsupported scheme \"ws\": the signer is "
            "reached over TLS, use \"wss\"");
}

}  // namespace
}  // namespace connection
