/*
 * Does the same save, redirect and restore through the Windows C runtime, whose calls differ in
 * their results and in text handling.
 */
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include "platform/wide_text_win32.h"
#include "support/descriptors.h"

namespace testsupport {

int saveDescriptor(int fd) { return ::_dup(fd); }

bool redirectDescriptor(int fd, const std::string& path) {
  // Binary mode keeps the runtime from turning "\n" into "\r\n", so the file holds the bytes as
  // written.
  const int file = ::_wopen(platform::widen(path).c_str(), _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY,
                            _S_IREAD | _S_IWRITE);
  if (file < 0) return false;
  // Unlike POSIX dup2, _dup2 returns 0 on success, not the descriptor.
  const bool redirected = ::_dup2(file, fd) == 0;
  ::_close(file);
  return redirected;
}

void restoreDescriptor(int fd, int saved) {
  if (saved < 0) return;
  ::_dup2(saved, fd);
  ::_close(saved);
}

bool writeToDescriptor(int fd, std::string_view bytes) {
  return ::_write(fd, bytes.data(), static_cast<unsigned>(bytes.size())) == static_cast<int>(bytes.size());
}

}  // namespace testsupport
