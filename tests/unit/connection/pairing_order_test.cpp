// What the connection can tell of an answer's pairing: how the pong of the
// ping behind each request came (barrierOrder, answersPingsAhead), for
// signers that answer pings in order, at once, or never; and the wait for a
// message that may still come (awaitMessage), which returns what arrives by
// its time and nothing, without waiting longer, when none does.
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "connection/signer_connection.h"
#include "connection_test_support.h"

namespace connection {
namespace {

using namespace std::chrono_literals;
using ::testing::IsEmpty;

/// What one exchange found, as the request exchange takes it.
struct Exchanged {
  std::string answer;
  BarrierOrder order = BarrierOrder::kNoBarrier;
  std::vector<std::string> surplus;  // before the barrier's pong
};

class PairingOrderTest : public StartedSignerTest {
 protected:
  /// Sends `request`, reads its answer, sets the barrier, notes its order,
  /// and takes what comes until its pong.
  Exchanged exchange(const std::string& request) {
    Exchanged result;
    EXPECT_TRUE(conn_->setWriteDeadline(Clock::now() + 10s).ok());
    common::Status sent = conn_->sendText(request);
    EXPECT_TRUE(sent.ok()) << sent.message();
    EXPECT_TRUE(conn_->setReadDeadline(Clock::now() + 10s).ok());
    common::Status read = conn_->readMessage(result.answer);
    EXPECT_TRUE(read.ok()) << read.message();
    common::Status barrier = conn_->startBarrier();
    EXPECT_TRUE(barrier.ok()) << barrier.message();
    result.order = conn_->barrierOrder();
    const Clock::time_point finishBy = Clock::now() + 10s;
    for (;;) {
      std::string message;
      common::Result<bool> taken = conn_->takeSurplusMessage(message, finishBy);
      EXPECT_TRUE(taken.ok()) << taken.message();
      if (!taken.ok() || !taken.value()) return result;
      result.surplus.push_back(message);
    }
  }

};

TEST_F(PairingOrderTest, ASignerThatAnswersPingsInOrderHasEveryPongAfterItsAnswer) {
  start();
  const std::vector<std::string> scripts = {
      R"("reply":"{}")",
      // Slow work: the ping waits behind it.
      R"("reply":"{}","delayMs":300)",
      R"("reply":"abc","messages":3)",
      R"("reply":"{}","extra":"second","extraDelayMs":200)",
  };
  for (const std::string& script : scripts) {
    SCOPED_TRACE(script);
    const Exchanged exchanged = exchange(scripted(script));
    EXPECT_EQ(exchanged.order, BarrierOrder::kPongAfterAnswer);
    EXPECT_FALSE(conn_->answersPingsAhead());
  }
}

TEST_F(PairingOrderTest, APongBeforeTheAnswerMarksTheSignerForTheWholeRun) {
  // The pong of the ping behind the request ("testar 2": the opening's was
  // the first) comes before the answer, as from a signer that answers pings
  // at once while its work goes on elsewhere.
  start();
  const Exchanged early =
      exchange(scripted(R"("rawHex":")" + frameHex(0x8A, "testar 2") + frameHex(0x81, "{}") + "\""));
  EXPECT_EQ(early.answer, "{}");
  EXPECT_EQ(early.order, BarrierOrder::kPongFirst);
  EXPECT_TRUE(conn_->answersPingsAhead());
  EXPECT_THAT(early.surplus, IsEmpty()) << "a ping anew still closes the answer";
  // Later pongs in order prove nothing of this signer, on this opening or the next.
  const Exchanged later = exchange(scripted(R"("reply":"{}")"));
  EXPECT_EQ(later.order, BarrierOrder::kPongAfterAnswer);
  EXPECT_TRUE(conn_->answersPingsAhead());
  ASSERT_TRUE(conn_->reopen().ok());
  EXPECT_EQ(exchange(scripted(R"("reply":"{}")")).order, BarrierOrder::kPongAfterAnswer);
  EXPECT_TRUE(conn_->answersPingsAhead());
}

TEST_F(PairingOrderTest, ASignerThatAnswersPingsAtOnceOnlyWhileALateMessageWaitsShowsNoOrderTheBarrierCanSee) {
  // --pings async answers pings at once only while a delayed message is
  // still to go: the pong follows the answer, and the late message comes
  // after the barrier. Only a wait after the answer can find it.
  start({"--pings", "async"});
  const Exchanged exchanged = exchange(scripted(R"("reply":"{}","extra":"late","extraDelayMs":300)"));
  EXPECT_EQ(exchanged.order, BarrierOrder::kPongAfterAnswer);
  EXPECT_FALSE(conn_->answersPingsAhead());
  EXPECT_THAT(exchanged.surplus, IsEmpty());
  const Clock::time_point before = Clock::now();
  std::string message;
  common::Result<bool> awaited = conn_->awaitMessage(message, before + 5s, before + 10s);
  ASSERT_TRUE(awaited.ok()) << awaited.message();
  EXPECT_TRUE(awaited.value());
  EXPECT_EQ(message, "late");
  EXPECT_LT(Clock::now() - before, 4s) << "it returns when the message is in, not at its time";
}

TEST_F(PairingOrderTest, ASignerThatAnswersNoPingsHasNoBarrier) {
  start({"--pings", "drop"}, 1s);
  ASSERT_FALSE(conn_->answersPings());
  const Exchanged exchanged = exchange(scripted(R"("reply":"{}")"));
  EXPECT_EQ(exchanged.answer, "{}");
  EXPECT_EQ(exchanged.order, BarrierOrder::kNoPings);
  EXPECT_FALSE(conn_->answersPingsAhead());
}

TEST_F(PairingOrderTest, AwaitingFindsNothingByItsTimeAndTheConnectionStaysAsItWas) {
  start();
  // A reply on its way, due after the wait ends.
  ASSERT_TRUE(conn_->setWriteDeadline(Clock::now() + 10s).ok());
  ASSERT_TRUE(conn_->sendText(scripted(R"("reply":"after","delayMs":1500)")).ok());
  for (const std::chrono::milliseconds wait : {0ms, 300ms}) {
    SCOPED_TRACE(wait.count());
    const Clock::time_point before = Clock::now();
    std::string message;
    common::Result<bool> awaited = conn_->awaitMessage(message, before + wait, before + 10s);
    const Clock::duration waited = Clock::now() - before;
    ASSERT_TRUE(awaited.ok()) << awaited.message();
    EXPECT_FALSE(awaited.value());
    EXPECT_EQ(message, "");
    EXPECT_GE(waited, wait);
    EXPECT_LT(waited, wait + 1s) << "no wait past its time";
    EXPECT_FALSE(conn_->lost());
  }
  // A time already past returns at once too.
  std::string message;
  const Clock::time_point before = Clock::now();
  common::Result<bool> awaited = conn_->awaitMessage(message, before - 1s, before + 10s);
  ASSERT_TRUE(awaited.ok()) << awaited.message();
  EXPECT_FALSE(awaited.value());
  EXPECT_LT(Clock::now() - before, 1s);
  // The reply still comes whole, to the next read.
  ASSERT_TRUE(conn_->setReadDeadline(Clock::now() + 10s).ok());
  std::string reply;
  ASSERT_TRUE(conn_->readMessage(reply).ok());
  EXPECT_EQ(reply, "after");
}

TEST_F(PairingOrderTest, AwaitingTakesAMessageThatArrivesBeforeItsTimeWhole) {
  start();
  ASSERT_TRUE(conn_->setWriteDeadline(Clock::now() + 10s).ok());
  // Taken before the send: the stand-in's delay may start before the send returns.
  const Clock::time_point before = Clock::now();
  ASSERT_TRUE(conn_->sendText(scripted(R"("reply":"abcdefghij","delayMs":300,"fragments":5)")).ok());
  std::string message;
  common::Result<bool> awaited = conn_->awaitMessage(message, before + 5s, before + 10s);
  ASSERT_TRUE(awaited.ok()) << awaited.message();
  EXPECT_TRUE(awaited.value());
  EXPECT_EQ(message, "abcdefghij");
  EXPECT_GE(Clock::now() - before, 300ms);
  EXPECT_LT(Clock::now() - before, 4s);
  // Nothing more: the next wait finds none.
  message.clear();
  awaited = conn_->awaitMessage(message, Clock::now() + 100ms, Clock::now() + 10s);
  ASSERT_TRUE(awaited.ok()) << awaited.message();
  EXPECT_FALSE(awaited.value());
}

TEST_F(PairingOrderTest, AwaitingTakesWhatTheOpeningKeptFirstWithoutWaiting) {
  start({"--greeting", "hello"});
  const Clock::time_point before = Clock::now();
  std::string message;
  common::Result<bool> awaited = conn_->awaitMessage(message, before + 5s, before + 10s);
  ASSERT_TRUE(awaited.ok()) << awaited.message();
  EXPECT_TRUE(awaited.value());
  EXPECT_EQ(message, "hello");
  EXPECT_LT(Clock::now() - before, 1s);
}

TEST_F(PairingOrderTest, AwaitingOnALostConnectionFailsAtOnce) {
  start();
  ASSERT_TRUE(conn_->setWriteDeadline(Clock::now() + 10s).ok());
  ASSERT_TRUE(conn_->sendText(scripted(R"("drop":true)")).ok());
  ASSERT_TRUE(conn_->setReadDeadline(Clock::now() + 10s).ok());
  std::string reply;
  EXPECT_FALSE(conn_->readMessage(reply).ok());
  ASSERT_TRUE(conn_->lost());
  std::string message;
  const Clock::time_point before = Clock::now();
  common::Result<bool> awaited = conn_->awaitMessage(message, before + 5s, before + 10s);
  EXPECT_FALSE(awaited.ok());
  EXPECT_LT(Clock::now() - before, 1s);
}

}  // namespace
}  // namespace connection
