/*
 * Takes the peak from getrusage, which Linux reports in KiB, so 204800 becomes 200.
 */
#include <sys/resource.h>

#include "support/memory_use.h"

namespace testsupport {

long peakResidentMiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss / 1024;
}

}  // namespace testsupport
