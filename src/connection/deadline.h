// The clock of every connection deadline, and deadlines taken from a run's
// time limit. Deadlines are absolute points of a steady clock, so that a
// change of the wall clock moves none of them.
#pragma once

#include <chrono>

namespace connection {

using Clock = std::chrono::steady_clock;

/// The point `wait` after `from`: `from` for a wait of zero or less, the
/// clock's last point when the sum would not fit (so a huge -timeout or
/// -settle never wraps).
template <typename Rep, typename Period>
Clock::time_point pointAfter(Clock::time_point from, std::chrono::duration<Rep, Period> wait) {
  using Wait = std::chrono::duration<Rep, Period>;
  if (wait <= Wait::zero()) return from;
  // Compared in the wait's own unit: the clock's finer one may not hold it.
  if (wait >= std::chrono::duration_cast<Wait>(Clock::time_point::max() - from)) return Clock::time_point::max();
  return from + std::chrono::duration_cast<Clock::duration>(wait);
}

/// The deadline `limit` from now, as pointAfter gives it.
Clock::time_point deadlineAfter(std::chrono::seconds limit);

}  // namespace connection
