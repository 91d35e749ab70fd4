/*
 * Turns a path into a read-only mapping through open, fstat and mmap. The descriptor is closed on
 * every way out, so the returned object owns just the mapping, which its destructor releases.
 */
#include <errno.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "platform/mapped_file.h"

namespace platform {
namespace {

common::Error failure(const char* operation, const std::string& path, int error) {
  return common::Error{std::string(operation) + " " + path + ": " + std::strerror(error),
                       error == ENOENT || error == ENOTDIR ? common::ErrorKind::kNotFound : common::ErrorKind::kGeneral};
}

}  // namespace

common::Result<std::unique_ptr<MappedFile>> MappedFile::open(const std::string& path) {
  int fd = -1;
  do {
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return failure("open", path, errno);
  struct stat status {};
  if (::fstat(fd, &status) != 0) {
    // Saved first, since close() may overwrite errno.
    const int error = errno;
    ::close(fd);
    return failure("stat", path, error);
  }
  if (!S_ISREG(status.st_mode)) {
    ::close(fd);
    // No call failed here: EISDIR is picked as the cause for whatever is not a regular file, a
    // FIFO or a device as well as a directory.
    return failure("read", path, EISDIR);
  }
  const std::size_t size = static_cast<std::size_t>(status.st_size);
  // mmap refuses a length of zero, so an empty file gets a null address, which the destructor
  // skips.
  if (size == 0) {
    ::close(fd);
    return std::unique_ptr<MappedFile>(new MappedFile(nullptr, 0));
  }
  // The pages are mapped at once: the reader goes through all of them.
  void* address = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
  const int error = errno;
  ::close(fd);  // the mapping stays
  if (address == MAP_FAILED) return failure("mmap", path, error);
  return std::unique_ptr<MappedFile>(new MappedFile(address, size));
}

MappedFile::~MappedFile() {
  if (address_ != nullptr) ::munmap(const_cast<void*>(address_), size_);
}

}  // namespace platform
