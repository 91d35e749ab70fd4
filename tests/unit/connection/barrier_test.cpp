// The barrier: what the signer sent for a request before the pong of our
// ping belongs to that request; what comes after the pong does not. And the
// opening ping, which settles whether the signer answers pings at all.
#include <chrono>
#include <cstdio>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "connection/signer_connection.h"
#include "connection_test_support.h"

namespace connection {
namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

/// What one exchange with a barrier found.
struct Exchanged {
  std::string answer;
  std::vector<std::string> surplus;  // the messages before the barrier's pong
  common::Status ended;              // of the last take: ok when the pong ended it
};

class BarrierTest : public StartedSignerTest {
 protected:
  /// Sends `request`, reads its answer, sets the barrier and takes every
  /// message until its pong, by `finishBy`.
  Exchanged exchange(const std::string& request, Clock::duration finishBy = 10s) {
    Exchanged result;
    EXPECT_TRUE(conn_->setWriteDeadline(Clock::now() + 10s).ok());
    common::Status sent = conn_->sendText(request);
    EXPECT_TRUE(sent.ok()) << sent.message();
    EXPECT_TRUE(conn_->setReadDeadline(Clock::now() + 10s).ok());
    common::Status read = conn_->readMessage(result.answer);
    EXPECT_TRUE(read.ok()) << read.message();
    common::Status barrier = conn_->startBarrier();
    EXPECT_TRUE(barrier.ok()) << barrier.message();
    const Clock::time_point deadline = Clock::now() + finishBy;
    for (;;) {
      std::string message;
      common::Result<bool> taken = conn_->takeSurplusMessage(message, deadline);
      if (!taken.ok()) {
        result.ended = taken.error();
        return result;
      }
      if (!taken.value()) return result;
      result.surplus.push_back(message);
    }
  }

  /// The payloads of the pings the stand-in received, in order.
  std::vector<std::string> pingsReceived() const {
    std::vector<std::string> pings;
    for (const std::string& line : signer_->logLines()) {
      if (line.rfind("ping: ", 0) == 0) pings.push_back(line.substr(6));
    }
    return pings;
  }

};

struct SurplusCase {
  const char* name;
  std::string script;                // the stand-in's script for the request
  std::string answer;                // the first message
  std::vector<std::string> surplus;  // what the barrier finds after it
  std::string logged = "";           // a line the stand-in's log must hold afterwards
};

void PrintTo(const SurplusCase& c, std::ostream* os) { *os << c.name; }

class SequentialSignerTest : public BarrierTest, public ::testing::WithParamInterface<SurplusCase> {};

TEST_P(SequentialSignerTest, EveryMessageBeforeThePongIsTheRequestsAndTheNextExchangeIsClean) {
  start();
  const SurplusCase& c = GetParam();
  const Exchanged first = exchange(scripted(c.script));
  EXPECT_TRUE(first.ended.ok()) << first.ended.message();
  EXPECT_EQ(first.answer, c.answer);
  EXPECT_THAT(first.surplus, ElementsAreArray(c.surplus));
  if (!c.logged.empty()) {
    EXPECT_TRUE(signer_->waitForLogLine(c.logged));
  }
  // Nothing of the first request is left, and no pong of it ends the next barrier early.
  const Exchanged next = exchange(scripted(R"("reply":"next","extraDelayMs":100,"extra":"next again")"));
  EXPECT_EQ(next.answer, "next");
  EXPECT_THAT(next.surplus, ElementsAre("next again"));
  std::string waiting;
  common::Result<bool> taken = conn_->takeWaitingMessage(waiting, Clock::now() + 1s);
  ASSERT_TRUE(taken.ok()) << taken.message();
  EXPECT_FALSE(taken.value()) << waiting;
  EXPECT_FALSE(conn_->lost());
}

// The request's barrier ping is the connection's second (the opening's was
// the first): "testar 2". The raw scripts forge frames around it.
INSTANTIATE_TEST_SUITE_P(
    Answers, SequentialSignerTest,
    ::testing::Values(
        SurplusCase{"NothingMore", R"("reply":"{}")", "{}", {}},
        SurplusCase{"SecondAnswerInTheSameWrite", R"("reply":"{}","extra":"second")", "{}", {"second"}},
        SurplusCase{"SecondAnswerInAWriteOfItsOwnWithoutNoDelay",
                    R"("reply":"{}","extra":"second","extraApart":true,"nagle":true)", "{}", {"second"}},
        SurplusCase{"SecondAnswer300MsLater", R"("reply":"{}","extra":"second","extraDelayMs":300)", "{}",
                    {"second"}},
        SurplusCase{"AnswerSplitOverThreeMessages", R"("reply":"abc","messages":3)", "a", {"b", "c"}},
        SurplusCase{"PongOfAnotherPingIsIgnored",
                    R"("rawHex":")" + frameHex(0x81, "{}") + frameHex(0x8A, "testar 99") + frameHex(0x81, "second") +
                        "\"",
                    "{}", {"second"}},
        SurplusCase{"ThePingsOfTheSignerAreAnsweredMeanwhile",
                    R"("rawHex":")" + frameHex(0x81, "{}") + frameHex(0x89, "hello") + frameHex(0x81, "second") +
                        "\"",
                    "{}", {"second"}, "pong: hello"},
        SurplusCase{"AMessageAroundThePongIsFinishedAndIsTheRequests",
                    R"("rawHex":")" + frameHex(0x81, "{}") + frameHex(0x01, "sec") + frameHex(0x8A, "testar 2") +
                        frameHex(0x80, "ond") + "\"",
                    "{}", {"second"}},
        SurplusCase{"APongBeforeTheAnswerEndedIsFollowedByANewPing",
                    R"("rawHex":")" + frameHex(0x8A, "testar 2") + frameHex(0x81, "{}") + frameHex(0x81, "second") +
                        "\"",
                    "{}", {"second"}}),
    [](const ::testing::TestParamInfo<SurplusCase>& info) { return info.param.name; });

TEST_F(BarrierTest, AMessageAfterAForgedPongWaitsForTheNextRequest) {
  // What follows the pong is not the request's, even when it came in the same write.
  start();
  const Exchanged first = exchange(scripted(R"("rawHex":")" + frameHex(0x81, "{}") + frameHex(0x8A, "testar 2") +
                                            frameHex(0x81, "unasked") + "\""));
  EXPECT_THAT(first.surplus, IsEmpty());
  std::string waiting;
  common::Result<bool> taken = conn_->takeWaitingMessage(waiting, Clock::now() + 1s);
  ASSERT_TRUE(taken.ok()) << taken.message();
  EXPECT_TRUE(taken.value());
  EXPECT_EQ(waiting, "unasked");
}

TEST_F(BarrierTest, EveryPingCarriesAPayloadOfItsOwn) {
  start();
  for (int i = 0; i < 3; ++i) exchange(scripted(R"("reply":"{}")"));
  exchange(scripted(R"("rawHex":")" + frameHex(0x8A, "testar 5") + frameHex(0x81, "{}") + "\""));
  std::vector<std::string> pings;
  for (int i = 0; i < 100 && pings.size() < 6; ++i) {
    pings = pingsReceived();
    std::this_thread::sleep_for(10ms);
  }
  // The opening's, one behind each request, and one anew after the early pong.
  ASSERT_EQ(pings.size(), 6u) << ::testing::PrintToString(pings);
  EXPECT_EQ(std::set<std::string>(pings.begin(), pings.end()).size(), pings.size())
      << ::testing::PrintToString(pings);
}

TEST_F(BarrierTest, APongThatHasNotComeByTheDeadlineIsATimeoutAndLosesTheConnection) {
  start();
  const auto before = Clock::now();
  const Exchanged late = exchange(scripted(R"("reply":"{}","extra":"second","extraDelayMs":3000)"), 300ms);
  EXPECT_LT(Clock::now() - before, 2500ms);
  EXPECT_EQ(late.ended.kind(), common::ErrorKind::kTimeout) << late.ended.message();
  EXPECT_TRUE(conn_->lost());
}

TEST_F(BarrierTest, AFailureWhileWaitingLosesTheConnection) {
  start();
  const Exchanged closed = exchange(scripted(R"("rawHex":")" + frameHex(0x81, "{}") + R"(","close":true)"));
  EXPECT_EQ(closed.answer, "{}");
  EXPECT_EQ(closed.ended.kind(), common::ErrorKind::kConnection) << closed.ended.message();
  EXPECT_THAT(closed.ended.message(), HasSubstr("the signer closed the connection (close code 1000)"));
  EXPECT_TRUE(conn_->lost());
}

TEST_F(BarrierTest, ASignerThatAnswersPingsAtOnceGetsItsLateAnswerPastTheBarrier) {
  // The limit of the barrier: the late message comes after the pong, and is
  // found only as a message waiting before the next request.
  start({"--pings", "async"});
  const auto before = Clock::now();
  const Exchanged first = exchange(scripted(R"("reply":"{}","extra":"late","extraDelayMs":300)"));
  EXPECT_LT(Clock::now() - before, 300ms);
  EXPECT_TRUE(first.ended.ok()) << first.ended.message();
  EXPECT_THAT(first.surplus, IsEmpty());
  // The late message, once it has come, waits to be taken.
  std::string waiting;
  common::Result<bool> taken = false;
  for (const auto until = Clock::now() + 10s; taken.ok() && !taken.value() && Clock::now() < until;) {
    std::this_thread::sleep_for(10ms);
    taken = conn_->takeWaitingMessage(waiting, Clock::now() + 1s);
  }
  ASSERT_TRUE(taken.ok()) << taken.message();
  EXPECT_TRUE(taken.value());
  EXPECT_EQ(waiting, "late");
}

struct UnansweredCase {
  const char* name;
  std::chrono::seconds limit;  // the opening's
  std::chrono::milliseconds waited;
};

void PrintTo(const UnansweredCase& c, std::ostream* os) { *os << c.name; }

class UnansweredPingsTest : public BarrierTest, public ::testing::WithParamInterface<UnansweredCase> {};

TEST_P(UnansweredPingsTest, TheOpeningWaitsAtMostFiveSecondsThenTheConnectionRunsWithoutBarriers) {
  const auto before = Clock::now();
  start({"--pings", "drop"}, GetParam().limit);
  const auto waited = Clock::now() - before;
  EXPECT_GE(waited, GetParam().waited);
  EXPECT_LT(waited, GetParam().waited + 2s);
  EXPECT_FALSE(conn_->answersPings());
  // No barrier: only what has arrived by then is found, and the late message waits.
  const auto exchanged = Clock::now();
  const Exchanged first = exchange(scripted(R"("reply":"{}","extra":"late","extraDelayMs":300)"));
  EXPECT_LT(Clock::now() - exchanged, 300ms);
  EXPECT_THAT(first.surplus, IsEmpty());
  EXPECT_THAT(pingsReceived(), ElementsAre("testar 1")) << "no ping after the opening's";
  EXPECT_FALSE(conn_->lost());
}

INSTANTIATE_TEST_SUITE_P(Limits, UnansweredPingsTest,
                         ::testing::Values(UnansweredCase{"FiveSeconds", 10s, 5000ms},
                                           UnansweredCase{"LessWhenTheLimitIsSmaller", 2s, 2000ms}),
                         [](const ::testing::TestParamInfo<UnansweredCase>& info) { return info.param.name; });

TEST_F(BarrierTest, MessagesBeforeTheOpeningPongAreTakenFirstOnEveryOpening) {
  start({"--greeting", "hello"});
  EXPECT_TRUE(conn_->answersPings());
  for (int opening = 0; opening < 2; ++opening) {
    SCOPED_TRACE(opening);
    std::string waiting;
    common::Result<bool> taken = conn_->takeWaitingMessage(waiting, Clock::now() + 1s);
    ASSERT_TRUE(taken.ok()) << taken.message();
    EXPECT_TRUE(taken.value());
    EXPECT_EQ(waiting, "hello");
    const Exchanged exchanged = exchange(scripted(R"("reply":"mine")"));
    EXPECT_EQ(exchanged.answer, "mine");
    EXPECT_THAT(exchanged.surplus, IsEmpty());
    ASSERT_TRUE(conn_->reopen().ok());
  }
}

TEST_F(BarrierTest, ASignerThatClosesWhileTheOpeningPongIsAwaitedFailsTheOpening) {
  signer_ = std::make_unique<testsupport::StandinSigner>(testsupport::serverCertificate(),
                                                         std::vector<std::string>{"--close-at-open"});
  auto opened = SignerConnection::open(signer_->url(), kTestLimit);
  ASSERT_FALSE(opened.ok());
  EXPECT_EQ(opened.kind(), common::ErrorKind::kConnection);
  EXPECT_EQ(opened.message(), "dial " + signer_->url() + ": the signer closed the connection (close code 1000)");
}

}  // namespace
}  // namespace connection
