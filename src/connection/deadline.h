// The clock of every connection deadline, and deadlines taken from a run's
// time limit. Deadlines are absolute points of a steady clock, so that a
// change of the wall clock moves none of them.
#pragma once

#include <chrono>

namespace connection {

using Clock = std::chrono::steady_clock;

/// The deadline `limit` from now: now for a limit of zero or less, the clock's
/// last point when the sum would not fit (so a huge -timeout never wraps).
Clock::time_point deadlineAfter(std::chrono::seconds limit);

}  // namespace connection
