// Paths between the tests and the build machine's own programs (the stand-in
// signer, scripts). On Windows the tests run under Wine and start the Linux
// stand-in signer, which knows Unix paths only; Wine maps between the two.
#pragma once

#include <string>

namespace testsupport {

/// `path` as a program of the build machine sees it: unchanged on POSIX;
/// under Wine the Unix path of a Windows path. Unchanged when it cannot be mapped.
std::string hostPath(const std::string& path);

/// A path of the build machine as this test program sees it: unchanged on
/// POSIX; under Wine the Windows path of a Unix path. Unchanged when it cannot be mapped.
std::string localPath(const std::string& hostPath);

}  // namespace testsupport
