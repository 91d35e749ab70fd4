// Loopback ports for tests.
#pragma once

namespace testsupport {

/// A loopback port that was free a moment ago: nothing listens on it now.
int unusedLoopbackPort();

}  // namespace testsupport
