/*
 * Returns paths as they are, since tests and host programs share one file system here.
 */
#include "support/host_paths.h"

namespace testsupport {

std::string hostPath(const std::string& path) { return path; }

std::string localPath(const std::string& hostPath) { return hostPath; }

}  // namespace testsupport
