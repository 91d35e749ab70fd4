/*
 * Wraps POSIX file calls and hands failures back as values built from errno. The write helpers
 * retry interrupted calls, finish short writes and leave the cause in errno, so a caller has to
 * copy it before any further system call, such as the close or unlink of a cleanup. An OutputFile
 * holds one descriptor from create() until close() and writes through the same kind of helpers as
 * the whole-file functions. A replacement goes through a temporary file beside the target and a
 * rename, and checkCanReplace() tries out only the first step of that.
 */
#include "platform/files.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <span>
#include <string_view>
#include <system_error>
#include <vector>

#include "platform/paths.h"

namespace platform {
namespace {

/// "<operation> <path>: <cause>", the form of every file error.
std::string describe(std::string_view operation, std::string_view path, int error) {
  std::string text(operation);
  text.push_back(' ');
  text.append(path);
  text.append(": ");
  text.append(std::generic_category().message(error));
  return text;
}

// ENOTDIR counts as not found too: when "a" is a plain file, nothing can exist at "a/b".
common::ErrorKind kindOf(int error) {
  return error == ENOENT || error == ENOTDIR ? common::ErrorKind::kNotFound
                                             : common::ErrorKind::kGeneral;
}

common::Error failure(std::string_view operation, std::string_view path, int error) {
  return common::Error{describe(operation, path, error), kindOf(error)};
}

/// Opens with O_CLOEXEC so that no child process inherits the descriptor by accident.
int openRetrying(const char* path, int flags, mode_t mode = 0) {
  // `mode` matters only with O_CREAT, and the kernel takes the umask off it.
  int fd;
  do {
    fd = ::open(path, flags | O_CLOEXEC, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

/// Writes all of `bytes`; false with errno set on failure.
bool writeAll(int fd, std::string_view bytes) {
  // A short write drops only what went out: if 4 of 10 bytes are taken, the next call offers the
  // other 6. Empty input succeeds without a system call.
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

/// Writes all of `pieces` in order with one writev (more only when the
/// kernel takes less at a time); false with errno set on failure.
bool writeAllGathered(int fd, std::span<const std::string_view> pieces) {
  // Empty pieces are left out, so a list of nothing but empty pieces succeeds without a call, and
  // each remaining entry has bytes to send.
  std::vector<iovec> vectors;
  vectors.reserve(pieces.size());
  for (std::string_view piece : pieces) {
    if (!piece.empty()) vectors.push_back(iovec{const_cast<char*>(piece.data()), piece.size()});
  }
  std::size_t next = 0;
  while (next < vectors.size()) {
    // One writev accepts at most IOV_MAX entries; a longer list goes out over several rounds.
    const int count = static_cast<int>(std::min<std::size_t>(vectors.size() - next, IOV_MAX));
    const ssize_t n = ::writev(fd, vectors.data() + next, count);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    // Skip what went out, part of a piece included.
    std::size_t written = static_cast<std::size_t>(n);
    // With pieces of 5 and 7 bytes and 8 written, the first is passed over, 3 remain, and the
    // second is left with 4 bytes starting at its offset 3.
    while (next < vectors.size() && written >= vectors[next].iov_len) {
      written -= vectors[next].iov_len;
      ++next;
    }
    if (next < vectors.size()) {
      vectors[next].iov_base = static_cast<char*>(vectors[next].iov_base) + written;
      vectors[next].iov_len -= written;
    }
  }
  return true;
}

/// The process's file-creation mask (read by setting and restoring it).
mode_t currentUmask() {
  const mode_t mask = ::umask(022);
  ::umask(mask);
  return mask;
}

/// The directory part of `path` ("." when it has none) and its last element.
std::pair<std::string, std::string> splitDirectory(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return {".", path};
  // "a/b" gives "a" and "b"; "/b" keeps the root as "/", since an empty directory part would no
  // longer mean the root; "a/" gives an empty last element.
  return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

}  // namespace

// ---------------------------------------------------------------------------
// OutputFile

common::Result<std::unique_ptr<OutputFile>> OutputFile::create(const std::string& path, unsigned mode) {
  const int fd = openRetrying(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, static_cast<mode_t>(mode));
  if (fd < 0) return failure("open", path, errno);
  return std::unique_ptr<OutputFile>(new OutputFile(fd, path));
}

OutputFile::~OutputFile() { close(); }

common::Status OutputFile::write(std::string_view bytes) {
  // A negative handle marks a closed file, so writing after close() reports EBADF without reaching
  // the kernel.
  if (handle_ < 0) return failure("write", path_, EBADF);
  if (!writeAll(static_cast<int>(handle_), bytes)) return failure("write", path_, errno);
  return common::Status::Ok();
}

common::Status OutputFile::writeParts(std::span<const std::string_view> pieces) {
  if (handle_ < 0) return failure("write", path_, EBADF);
  if (!writeAllGathered(static_cast<int>(handle_), pieces)) return failure("write", path_, errno);
  return common::Status::Ok();
}

void OutputFile::close() {
  // Makes a second call harmless, which the destructor relies on after an explicit close(): the
  // number may by then belong to another open file.
  if (handle_ < 0) return;
  ::close(static_cast<int>(handle_));
  handle_ = -1;
}

// ---------------------------------------------------------------------------
// Directories

bool directoryExists(const std::string& path) {
  struct stat info;
  // stat follows symbolic links, so a link to a directory counts as one.
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

common::Status createDirectory(const std::string& path, unsigned mode) {
  if (::mkdir(path.c_str(), static_cast<mode_t>(mode)) == 0) return common::Status::Ok();
  // Copied first because the stat inside directoryExists() can overwrite errno.
  const int error = errno;
  // A directory already in place is success, with its permissions left as they are; any other kind
  // of file there gives the mkdir error.
  if (error == EEXIST && directoryExists(path)) return common::Status::Ok();
  return failure("mkdir", path, error);
}

// ---------------------------------------------------------------------------
// Whole files

common::Status writeFile(const std::string& path, std::string_view bytes, unsigned mode) {
  const int fd = openRetrying(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, static_cast<mode_t>(mode));
  if (fd < 0) return failure("open", path, errno);
  const bool written = writeAll(fd, bytes);
  // Kept before close can change errno; it means something only when `written` is false.
  const int writeError = errno;
  const bool closed = ::close(fd) == 0;
  if (!written) return failure("write", path, writeError);
  // Some file systems report a failed write only at close, so its result counts as well.
  if (!closed) return failure("close", path, errno);
  return common::Status::Ok();
}

std::unique_ptr<ReplaceError> replaceFileAtomically(const std::string& path, std::string_view bytes,
                                                    unsigned mode) {
  using Stage = ReplaceError::Stage;
  auto fail = [&path](Stage stage, std::string_view operation, int error) {
    return std::make_unique<ReplaceError>(ReplaceError{stage, describe(operation, path, error)});
  };

  // The temporary file lies beside the target so that the rename stays within
  // one file system and is atomic.
  const auto [directory, name] = splitDirectory(path);
  std::string temporary = joinPath(directory, "." + name + ".tmp-XXXXXX");
  // mkostemp replaces the X's in the string itself, so from here on `temporary` holds the real
  // name that the rename and unlink need.
  const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) return fail(Stage::kCreate, "open", errno);

  // Both calls may change errno, so the callers copy the cause before they clean up.
  auto discard = [&temporary, fd] {
    ::close(fd);
    ::unlink(temporary.c_str());
  };
  // mkostemp creates the file with mode 0600, and fchmod does not apply the umask, so it is taken
  // off by hand: 0666 under a umask of 022 becomes 0644, as with a plain open.
  if (::fchmod(fd, static_cast<mode_t>(mode) & ~currentUmask()) != 0) {
    const int error = errno;
    discard();
    return fail(Stage::kCreate, "chmod", error);
  }
  if (!writeAll(fd, bytes)) {
    const int error = errno;
    discard();
    return fail(Stage::kWrite, "write", error);
  }
  if (::close(fd) != 0) {
    // Only the name is removed here: the descriptor must not be closed a second time after a
    // failed close.
    const int error = errno;
    ::unlink(temporary.c_str());
    return fail(Stage::kWrite, "close", error);
  }
  // A rename that fails (a directory standing at the target, for example) is
  // the failure that creating the target in place would have met.
  if (::rename(temporary.c_str(), path.c_str()) != 0) {
    const int error = errno;
    ::unlink(temporary.c_str());
    return fail(Stage::kCreate, "open", error);
  }
  return nullptr;
}

// Creates and removes a temporary file in the target's directory, which needs the same permissions
// as a replacement. The target itself is neither opened nor changed, so a directory standing there
// goes unnoticed until the rename.
common::Status checkCanReplace(const std::string& path) {
  const auto [directory, name] = splitDirectory(path);
  std::string temporary = joinPath(directory, "." + name + ".tmp-XXXXXX");
  const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) return failure("open", path, errno);
  ::close(fd);
  ::unlink(temporary.c_str());
  return common::Status::Ok();
}

common::Result<std::string> readFile(const std::string& path) {
  const int fd = openRetrying(path.c_str(), O_RDONLY);
  if (fd < 0) return failure("open", path, errno);
  std::string content;
  struct stat info;
  // The size only saves reallocations; the loop below reads until end of file, so a pipe, or a
  // file that grows meanwhile, is still read to its end.
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0) {
    content.reserve(static_cast<std::size_t>(info.st_size));
  }
  std::vector<char> buffer(64 * 1024);
  for (;;) {
    const ssize_t n = ::read(fd, buffer.data(), buffer.size());
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      const int error = errno;
      ::close(fd);
      return failure("read", path, error);
    }
    content.append(buffer.data(), static_cast<std::size_t>(n));
  }
  ::close(fd);
  return content;
}

common::Status removeFile(const std::string& path) {
  // A file that is already missing counts as removed, so callers need not check first.
  if (::unlink(path.c_str()) == 0 || errno == ENOENT) return common::Status::Ok();
  return failure("remove", path, errno);
}

common::Status checkExists(const std::string& path) {
  struct stat info;
  if (::stat(path.c_str(), &info) == 0) return common::Status::Ok();
  return failure("stat", path, errno);
}

common::Result<std::string> absolutePath(const std::string& path) {
  if (!path.empty() && path.front() == '/') return cleanPath(path);
  std::vector<char> buffer(PATH_MAX);
  // ERANGE means the current directory's name did not fit; the buffer doubles until it does. Other
  // errors end the attempt.
  while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
    if (errno != ERANGE) {
      return common::Error{"getwd: " + std::generic_category().message(errno)};
    }
    buffer.resize(buffer.size() * 2);
  }
  return joinPath(buffer.data(), path);
}

common::Result<std::vector<DirectoryEntry>> listDirectory(const std::string& path) {
  DIR* directory = ::opendir(path.c_str());
  if (directory == nullptr) return failure("open", path, errno);
  std::vector<DirectoryEntry> entries;
  for (;;) {
    // readdir returns null both at the end and on an error, and leaves errno alone at the end;
    // clearing it before each call tells the two apart.
    errno = 0;
    const dirent* entry = ::readdir(directory);
    if (entry == nullptr) break;
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    bool isDirectory = entry->d_type == DT_DIR;
    // Some file systems do not fill in the type, so it is looked up without following links, as
    // d_type would report it. If the lookup fails, the entry is still listed, as no directory.
    if (entry->d_type == DT_UNKNOWN) {
      struct stat status;
      isDirectory = ::fstatat(::dirfd(directory), entry->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0 &&
                    S_ISDIR(status.st_mode);
    }
    entries.push_back(DirectoryEntry{std::string(name), isDirectory});
  }
  // Taken before closedir, which may set errno itself; nonzero discards the entries gathered so
  // far.
  const int error = errno;
  ::closedir(directory);
  if (error != 0) return failure("read", path, error);
  return entries;
}

}  // namespace platform
