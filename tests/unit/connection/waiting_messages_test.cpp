// Messages that arrive when no read is under way: taken without waiting, so
// that nothing a request did not ask for is read as its response.
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "connection/signer_connection.h"
#include "connection_test_support.h"
#include "support/memory_use.h"

namespace connection {
namespace {

using namespace std::chrono_literals;

class WaitingMessagesTest : public ExchangeTest {
 protected:
  /// Every message take() finds, until it finds none.
  std::vector<std::string> takeAll() {
    std::vector<std::string> taken;
    for (;;) {
      std::string message;
      common::Result<bool> got = conn_->takeWaitingMessage(message, Clock::now() + 10s);
      EXPECT_TRUE(got.ok()) << got.message();
      if (!got.ok() || !got.value()) return taken;
      taken.push_back(message);
    }
  }
};

TEST_F(WaitingMessagesTest, NothingWaitingIsFoundWithoutWaitingForAReplyOnItsWay) {
  // The reply comes 1.5 s after the request: the check must not wait for it.
  ASSERT_TRUE(conn_->sendText(scripted(R"("delayMs":1500,"reply":"on its way")")).ok());
  EXPECT_THAT(takeAll(), testing::IsEmpty());
  std::string reply;
  common::Status read = conn_->readMessage(reply);
  ASSERT_TRUE(read.ok()) << read.message();
  EXPECT_EQ(reply, "on its way");
  EXPECT_FALSE(conn_->lost());
}

TEST_F(WaitingMessagesTest, MessagesAfterTheReplyAreTakenOneByOneAndTheNextExchangeIsClean) {
  EXPECT_EQ(exchange(scripted(R"("messages":3,"reply":"abcdefghi")")), "abc");
  EXPECT_EQ(exchange(scripted(R"("reply":"sync","extra":"unasked")")), "def");
  // By now "ghi", "sync" and "unasked" have all arrived unasked.
  std::string marker = scripted(R"("reply":"marker")");
  EXPECT_EQ(exchange(marker), "ghi");
  std::vector<std::string> taken;
  for (int i = 0; i < 100 && taken.size() < 3; ++i) {
    for (std::string& message : takeAll()) taken.push_back(message);
    if (taken.size() < 3) std::this_thread::sleep_for(20ms);
  }
  EXPECT_THAT(taken, testing::ElementsAre("sync", "unasked", "marker"));
  EXPECT_EQ(exchange(scripted(R"("reply":"mine")")), "mine");
}

TEST_F(WaitingMessagesTest, AMessageStillArrivingIsTakenWhole) {
  // 16 MiB that the stand-in makes by repeating a piece.
  const std::string piece = std::string(1021, 'y') + "end";
  EXPECT_EQ(exchange(scripted(R"("reply":"short","extraRepeat":16384,"extra":")" + piece + "\"")), "short");
  // The large message is on its way: the first part that has arrived makes
  // the check read it to its end.
  std::vector<std::string> taken;
  for (int i = 0; i < 200 && taken.empty(); ++i) {
    taken = takeAll();
    if (taken.empty()) std::this_thread::sleep_for(10ms);
  }
  ASSERT_EQ(taken.size(), 1u);
  EXPECT_EQ(taken[0].size(), 16u << 20);
  EXPECT_EQ(taken[0].substr(taken[0].size() - piece.size()), piece);
  EXPECT_EQ(exchange(scripted(R"("reply":"after")")), "after");
}

TEST_F(WaitingMessagesTest, PingWaitingIsAnsweredAndIsNoMessage) {
  // A ping first, then a reply split into two messages: the second half waits.
  const std::string payload = "hello";
  EXPECT_EQ(exchange(scripted(R"("pingFirst":true,"pingPayload":")" + payload + R"(","reply":"xy","messages":2)")),
            "x");
  std::vector<std::string> taken;
  for (int i = 0; i < 100 && taken.empty(); ++i) {
    taken = takeAll();
    if (taken.empty()) std::this_thread::sleep_for(10ms);
  }
  EXPECT_THAT(taken, testing::ElementsAre("y"));
  EXPECT_TRUE(signer_.waitForLogLine("pong: " + payload));
  EXPECT_FALSE(conn_->lost());
}

TEST_F(WaitingMessagesTest, CloseWaitingEndsTheConnection) {
  ASSERT_TRUE(conn_->sendText(scripted(R"("close":true)")).ok());
  ASSERT_TRUE(signer_.waitForLogLine("request: " + scripted(R"("close":true)")));
  common::Result<bool> got = false;
  for (int i = 0; i < 100; ++i) {
    std::string message;
    got = conn_->takeWaitingMessage(message, Clock::now() + 10s);
    if (!got.ok()) break;
    std::this_thread::sleep_for(10ms);
  }
  ASSERT_FALSE(got.ok());
  EXPECT_EQ(got.kind(), common::ErrorKind::kConnection);
  EXPECT_THAT(got.message(), testing::HasSubstr("the signer closed the connection"));
  EXPECT_TRUE(conn_->lost());
}

TEST_F(WaitingMessagesTest, BytesReceivedCountsEveryPayloadByte) {
  const std::uint64_t before = conn_->bytesReceived();
  EXPECT_EQ(exchange(scripted(R"("reply":"12345")")), "12345");
  EXPECT_EQ(conn_->bytesReceived() - before, 5u);
}

struct HostileFrameCase {
  const char* name;
  const char* header;  // hex of a binary frame header announcing a large payload
};

class HostileFrameTest : public WaitingMessagesTest,
                         public ::testing::WithParamInterface<HostileFrameCase> {};

TEST_P(HostileFrameTest, AnnouncedLengthReservesNothingAndTheReadFailsCleanly) {
  const long before = testsupport::peakResidentMiB();
  // The header, 18 bytes of payload, then the connection is dropped.
  const std::string raw = std::string(GetParam().header) + std::string(36, 'a');
  ASSERT_TRUE(conn_->sendText(scripted(R"("rawHex":")" + raw + R"(","drop":true)")).ok());
  ASSERT_TRUE(conn_->setReadDeadline(Clock::now() + 10s).ok());
  std::string out = "kept";
  common::Status status = conn_->readMessage(out);
  EXPECT_EQ(status.kind(), common::ErrorKind::kConnection) << status.message();
  EXPECT_EQ(out, "kept");
  EXPECT_TRUE(conn_->lost());
  EXPECT_LT(testsupport::peakResidentMiB() - before, 256) << "memory followed the announced length";
}

INSTANTIATE_TEST_SUITE_P(
    Lengths, HostileFrameTest,
    ::testing::Values(HostileFrameCase{"OneGibibyte", "827f0000000040000000"},
                      HostileFrameCase{"TwoToTheFortieth", "827f0000010000000000"}),
    [](const ::testing::TestParamInfo<HostileFrameCase>& info) { return info.param.name; });

}  // namespace
}  // namespace connection
