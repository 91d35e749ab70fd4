/*
 * Works on raw descriptors: a test saves one, redirects it, then restores it, which also uses up
 * the saved duplicate.
 */
#include <fcntl.h>
#include <unistd.h>

#include "support/descriptors.h"

namespace testsupport {

int saveDescriptor(int fd) { return ::dup(fd); }

bool redirectDescriptor(int fd, const std::string& path) {
  const int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (file < 0) return false;
  // dup2 returns the target descriptor on success. The target then keeps the file open by itself,
  // so the first descriptor can be closed.
  const bool redirected = ::dup2(file, fd) == fd;
  ::close(file);
  return redirected;
}

void restoreDescriptor(int fd, int saved) {
  if (saved < 0) return;
  ::dup2(saved, fd);
  ::close(saved);
}

bool writeToDescriptor(int fd, std::string_view bytes) {
  // A partial write counts as failure and is not continued.
  return ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
}

}  // namespace testsupport
