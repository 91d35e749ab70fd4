#include "platform/file_identity.h"

#include <sys/stat.h>

#include "platform/files.h"

namespace platform {

bool sameFile(const std::string& a, const std::string& b) {
  struct stat first, second;
  if (::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0) {
    return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
  }
  common::Result<std::string> absoluteA = absolutePath(a), absoluteB = absolutePath(b);
  return absoluteA.ok() && absoluteB.ok() && absoluteA.value() == absoluteB.value();
}

bool isDirectory(const std::string& path) {
  struct stat status;
  return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

}  // namespace platform
