// The loop that every connection operation runs on: a private io_context run
// on the calling thread, never in the background. An operation is started
// asynchronously and the loop runs until it ends (so that the stream's expiry
// bounds it) or until a deadline passes (the operation then stays started).
//
// A handler that throws does not leave operations behind: the transport is
// closed (by the hook given at construction) and every other started
// operation runs to its end before the exception goes on, so that none
// outlives the locals it refers to.
#pragma once

#include <algorithm>
#include <functional>
#include <utility>

#include <boost/asio/error.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/system/error_code.hpp>

#include "connection/deadline.h"

namespace connection {

class IoLoop {
 public:
  /// `closeTransport` closes whatever socket the started operations use (or
  /// nothing when none is open); it must not throw.
  explicit IoLoop(std::function<void()> closeTransport) : closeTransport_(std::move(closeTransport)) {}

  /// The io_context that operations are started on.
  boost::asio::io_context& context() { return ioc_; }

  /// Starts one operation with a handler that records its error, and runs
  /// until every started operation has completed; the recorded error.
  template <typename Start>
  boost::system::error_code run(Start&& start) {
    boost::system::error_code result = boost::asio::error::operation_aborted;
    start([&result](const boost::system::error_code& ec, auto&&...) { result = ec; });
    runToCompletion();
    return result;
  }

  /// Runs until every started operation has completed.
  void runToCompletion();

  /// Runs the handlers that are ready now, without waiting for any.
  void poll();

  /// Runs handlers until `done` is true or the deadline passes; false at the
  /// deadline (the caller decides what becomes of the transport).
  bool runUntil(const bool& done, Clock::time_point deadline) {
    return runUntilTrue([&done] { return done; }, deadline);
  }

  /// The same until `done()` is true.
  template <typename Done>
  bool runUntilTrue(Done&& done, Clock::time_point deadline) {
    runDeadline_ = deadline;
    while (!done()) {
      if (Clock::now() >= runDeadline_) return false;
      if (ioc_.stopped()) ioc_.restart();
      try {
        ioc_.run_one_until(runDeadline_);
      } catch (...) {
        finishAll();
        throw;
      }
    }
    return true;
  }

  /// Brings the deadline of the runUntil under way (or of the last one)
  /// forward to `deadline`, never back.
  void shortenRun(Clock::time_point deadline) { runDeadline_ = std::min(runDeadline_, deadline); }

  /// Closes the transport and runs every started operation to its end; what
  /// a handler throws meanwhile is dropped.
  void finishAll() noexcept;

 private:
  std::function<void()> closeTransport_;
  boost::asio::io_context ioc_{1};
  Clock::time_point runDeadline_ = Clock::time_point::max();
};

}  // namespace connection
