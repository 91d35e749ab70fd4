// The loop: a wait ends at the handler that ends it or at its deadline and
// leaves the rest started; a shortened deadline ends the wait under way; a
// handler that throws leaves no operation behind.
#include "connection/io_loop.h"

#include <chrono>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace connection {
namespace {

namespace net = boost::asio;
using ::testing::ElementsAre;
using namespace std::chrono_literals;

/// A loop whose transport is a set of timers an hour off: only closing the
/// transport (the loop's hook) ends them early.
class IoLoopTest : public ::testing::Test {
 protected:
  IoLoopTest()
      : loop_([this] {
          ++closes_;
          for (net::steady_timer* timer : transport_) timer->cancel();
        }) {}

  /// Starts `timer` as an operation on the transport, with `handler`.
  template <typename Handler>
  void startOnTransport(net::steady_timer& timer, Handler handler) {
    timer.expires_after(1h);
    timer.async_wait(std::move(handler));
    transport_.push_back(&timer);
  }

  /// Starts the operation whose end `pendingEnded_` and `pendingError_` record.
  void startPending() {
    startOnTransport(pending_, [this](const boost::system::error_code& ec) {
      pendingEnded_ = true;
      pendingError_ = ec;
    });
  }

  IoLoop loop_;
  int closes_ = 0;
  std::vector<net::steady_timer*> transport_;
  net::steady_timer pending_{loop_.context()};
  bool pendingEnded_ = false;
  boost::system::error_code pendingError_;
};

TEST_F(IoLoopTest, AWaitStopsAtTheHandlerThatEndsItAndLeavesTheRestForLater) {
  bool done = false;
  std::vector<int> ran;
  net::post(loop_.context(), [&] { ran.push_back(1); });
  net::post(loop_.context(), [&] {
    ran.push_back(2);
    done = true;
  });
  net::post(loop_.context(), [&] { ran.push_back(3); });
  EXPECT_TRUE(loop_.runUntil(done, Clock::time_point::max()));
  EXPECT_THAT(ran, ElementsAre(1, 2));
  loop_.poll();
  EXPECT_THAT(ran, ElementsAre(1, 2, 3));
}

TEST_F(IoLoopTest, APassedDeadlineEndsTheWaitAndTheOperationStaysStarted) {
  startPending();
  bool done = false;
  EXPECT_FALSE(loop_.runUntil(done, Clock::now()));
  EXPECT_FALSE(pendingEnded_);
  EXPECT_EQ(closes_, 0);
  // Still started: ending it later completes it.
  pending_.cancel();
  loop_.runToCompletion();
  EXPECT_TRUE(pendingEnded_);
}

TEST_F(IoLoopTest, AShortenedDeadlineEndsTheWaitUnderWayButNotTheNextOne) {
  bool done = false;
  net::post(loop_.context(), [&] { loop_.shortenRun(Clock::now()); });
  net::post(loop_.context(), [&] { done = true; });
  EXPECT_FALSE(loop_.runUntil(done, Clock::time_point::max()));
  EXPECT_FALSE(done);
  // The next wait has its own deadline again.
  EXPECT_TRUE(loop_.runUntil(done, Clock::time_point::max()));
}

TEST_F(IoLoopTest, FinishingAllClosesTheTransportAndEndsEveryStartedOperation) {
  startPending();
  loop_.finishAll();
  EXPECT_EQ(closes_, 1);
  EXPECT_TRUE(pendingEnded_);
  EXPECT_EQ(pendingError_, net::error::operation_aborted);
}

struct ThrowCase {
  const char* name;
  void (*run)(IoLoop& loop);  // runs the loop in one of its ways
};

void PrintTo(const ThrowCase& c, std::ostream* os) { *os << c.name; }

class HandlerThatThrowsTest : public IoLoopTest, public ::testing::WithParamInterface<ThrowCase> {};

TEST_P(HandlerThatThrowsTest, EveryOtherOperationEndsBeforeTheExceptionGoesOn) {
  startPending();
  net::steady_timer throwsWhenEnded{loop_.context()};
  startOnTransport(throwsWhenEnded,
                   [](const boost::system::error_code&) { throw std::runtime_error("second failure"); });
  net::post(loop_.context(), [] { throw std::runtime_error("first failure"); });
  try {
    GetParam().run(loop_);
    ADD_FAILURE() << "the handler's exception did not go on";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()), "first failure");
  }
  EXPECT_EQ(closes_, 1);
  EXPECT_TRUE(pendingEnded_);
  EXPECT_EQ(pendingError_, net::error::operation_aborted);
  // Nothing is left to run.
  EXPECT_EQ(loop_.context().poll(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Ways, HandlerThatThrowsTest,
    ::testing::Values(ThrowCase{"RunToCompletion", [](IoLoop& loop) { loop.runToCompletion(); }},
                      ThrowCase{"RunUntil",
                                [](IoLoop& loop) {
                                  bool done = false;
                                  (void)loop.runUntil(done, Clock::time_point::max());
                                }},
                      ThrowCase{"Poll", [](IoLoop& loop) { loop.poll(); }},
                      ThrowCase{"Run",
                                [](IoLoop& loop) {
                                  (void)loop.run([&loop](auto handler) {
                                    net::post(loop.context(), [handler] { handler(boost::system::error_code{}); });
                                  });
                                }}),
    [](const ::testing::TestParamInfo<ThrowCase>& info) { return info.param.name; });

}  // namespace
}  // namespace connection
