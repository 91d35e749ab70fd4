/*
 * Checks the two functions that turn a wait into a point on the connection's clock. Both must take
 * a negative wait as zero and stop at the clock's last point where the sum would overflow.
 * deadlineAfter() reads the clock itself, so its result is held between readings taken before and
 * after the call, while pointAfter() is given its start and can be compared exactly.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "connection/deadline.h"

namespace connection {
namespace {

using std::chrono::seconds;

// 3,153,600,000 seconds, more than a 32-bit int holds; the 64-bit first factor makes the whole
// product 64-bit.
constexpr std::int64_t kCentury = std::int64_t{100} * 365 * 24 * 3600;

TEST(DeadlineAfterTest, IsNowPlusTheLimitWithinWhatTheClockHolds) {
  const struct {
    const char* name;
    seconds limit;
    seconds fromNow;  // what the deadline is from the moment of the call
    bool last;        // the clock's last point instead
  } cases[] = {
      {"ordinary", seconds(600), seconds(600), false},
      {"zero is now", seconds(0), seconds(0), false},
      {"negative is now", seconds(-5), seconds(0), false},
      {"a century", seconds(kCentury), seconds(kCentury), false},
      {"beyond the clock", seconds(std::numeric_limits<std::int64_t>::max()), seconds(0), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Clock::time_point before = Clock::now();
    const Clock::time_point deadline = deadlineAfter(c.limit);
    const Clock::time_point after = Clock::now();
    if (c.last) {
      EXPECT_EQ(deadline, Clock::time_point::max());
      continue;
    }
    EXPECT_GE(deadline, before + c.fromNow);
    EXPECT_LE(deadline, after + c.fromNow);
  }
}

TEST(PointAfterTest, IsThePointPlusTheWaitWithinWhatTheClockHolds) {
  using std::chrono::milliseconds;
  const Clock::time_point from = Clock::now();
  EXPECT_EQ(pointAfter(from, milliseconds(400)), from + milliseconds(400));
  EXPECT_EQ(pointAfter(from, milliseconds(0)), from);
  EXPECT_EQ(pointAfter(from, milliseconds(-5)), from);
  EXPECT_EQ(pointAfter(from, seconds(kCentury)), from + seconds(kCentury));
  EXPECT_EQ(pointAfter(from, milliseconds(std::numeric_limits<std::int64_t>::max())), Clock::time_point::max());
  EXPECT_EQ(pointAfter(from, seconds(std::numeric_limits<std::int64_t>::max())), Clock::time_point::max());
  // The wait is tiny here, but the start leaves room for only 1 ms, so the limit depends on both.
  EXPECT_EQ(pointAfter(Clock::time_point::max() - milliseconds(1), milliseconds(2)), Clock::time_point::max());
}

}  // namespace
}  // namespace connection
