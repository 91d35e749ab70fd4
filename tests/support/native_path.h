// Expected paths in the platform's own form.
#pragma once

#include <string>

namespace testsupport {

/// `path` with the platform's path separator in place of each '/'.
std::string nativePath(std::string path);

}  // namespace testsupport
