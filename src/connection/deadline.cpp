#include "connection/deadline.h"

namespace connection {

Clock::time_point deadlineAfter(std::chrono::seconds limit) {
  const Clock::time_point now = Clock::now();
  if (limit <= std::chrono::seconds::zero()) return now;
  if (limit >= std::chrono::duration_cast<std::chrono::seconds>(Clock::time_point::max() - now)) {
    return Clock::time_point::max();
  }
  return now + limit;
}

}  // namespace connection
