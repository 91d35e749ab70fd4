// How much memory the test process has used.
#pragma once

namespace testsupport {

/// The peak resident memory (on Windows the peak working set) of this
/// process so far, in MiB.
long peakResidentMiB();

}  // namespace testsupport
