/*
 * A limit of zero or less gives the present moment, a deadline already reached.
 */
#include "connection/deadline.h"

namespace connection {

Clock::time_point deadlineAfter(std::chrono::seconds limit) { return pointAfter(Clock::now(), limit); }

}  // namespace connection
