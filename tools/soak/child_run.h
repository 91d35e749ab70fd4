// What the soak test saw of one watched child: how it ended and what it used.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace soak {

/// The child's resident memory when it had finished `tests` tests.
struct MemorySample {
  std::uint64_t tests = 0;
  long rssKiB = 0;
};

struct ChildRun {
  bool ended = false;                         ///< It ended by itself within the time limit.
  bool exited = false;                        ///< It exited (rather than being killed by a signal).
  int exitStatus = -1;                        ///< Its exit status, or the signal that killed it.
  double seconds = 0;                         ///< Wall time from the start of the watch.
  long peakRssKiB = 0;                        ///< Its peak resident set size (wait4's ru_maxrss).
  int maxDescriptors = 0;                     ///< The most open descriptors seen at once.
  long samples = 0;                           ///< How many times its descriptors were counted.
  std::vector<std::string> descriptorsAtMax;  ///< What they were when most were open.
  std::vector<MemorySample> memory;           ///< Its resident memory as the tests went by.
};

}  // namespace soak
