// The file system as the harness uses it. Permission bits apply before the
// process's file-creation mask, where the platform has them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/result.h"
#include "common/byte_sink.h"

namespace platform {

/// An open file, written with one write per call; closed on destruction.
class OutputFile : public common::ByteSink {
 public:
  /// Creates `path` or empties it, opened for reading and writing with `mode`.
  /// The error names the path and the cause.
  static common::Result<std::unique_ptr<OutputFile>> create(const std::string& path, unsigned mode);
  ~OutputFile() override;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  /// The error reads "write PATH: cause".
  common::Status write(std::string_view bytes) override;
  /// One gathering write where the platform has one.
  common::Status writeParts(std::span<const std::string_view> pieces) override;
  /// Closes now; failures are ignored.
  void close();
  /// The platform handle (a file descriptor on POSIX, a HANDLE on Windows).
  std::intptr_t handle() const { return handle_; }

 private:
  OutputFile(std::intptr_t handle, std::string path) : handle_(handle), path_(std::move(path)) {}
  std::intptr_t handle_ = -1;
  std::string path_;
};

/// Whether `path` is a directory (a link to one counts); false when it is
/// missing or cannot be checked.
bool directoryExists(const std::string& path);
/// Creates one directory level with `mode`. An existing directory is ok.
common::Status createDirectory(const std::string& path, unsigned mode);
/// Creates `path` and every missing parent with `mode`, the outermost first,
/// one createDirectory each; a root or a drive ("C:") is never created. An
/// existing directory is ok. The error is that of the first level that failed.
common::Status createDirectories(const std::string& path, unsigned mode);

/// Creates or truncates `path` with `mode` and writes `bytes` whole.
common::Status writeFile(const std::string& path, std::string_view bytes, unsigned mode);

/// Replaces `path` atomically with `bytes`: writes a temporary file in the same
/// directory, then renames it over `path`. On failure `path` is unchanged and
/// no temporary file is left. The error says whether creating or writing failed;
/// a target that cannot be replaced (a directory, for example) counts as
/// creating. The new file gets `mode` less the umask, whatever the old one had.
struct ReplaceError {
  enum class Stage { kCreate, kWrite } stage;
  std::string message;
};
std::unique_ptr<ReplaceError> replaceFileAtomically(const std::string& path, std::string_view bytes, unsigned mode);

/// Whether replaceFileAtomically(path, ...) can create its temporary file:
/// the folder of `path` exists and takes a new file. Creates that temporary
/// file and removes it. The error reads as replaceFileAtomically's would
/// ("open PATH: cause"), kNotFound when the folder is missing.
common::Status checkCanReplace(const std::string& path);

/// Reads the whole file. The error names the path and the cause; kind
/// kNotFound when the file or a directory on its path is missing.
common::Result<std::string> readFile(const std::string& path);

/// Removes the file at `path`; a file that does not exist is no error.
common::Status removeFile(const std::string& path);

/// kNotFound when `path` or a directory on it is missing, ok when it exists,
/// kGeneral for any other failure of the check.
common::Status checkExists(const std::string& path);

/// One entry of a directory.
struct DirectoryEntry {
  std::string name;          ///< Its name (UTF-8), without the directory.
  bool isDirectory = false;  ///< A directory itself; a link to one is not (links are not followed).
};

/// The entries of the directory `path`, "." and ".." left out, in no
/// particular order. The error names the path and the cause; kind kNotFound
/// when the directory or one on its path is missing.
common::Result<std::vector<DirectoryEntry>> listDirectory(const std::string& path);

/// `path` made absolute against the current working directory and cleaned.
common::Result<std::string> absolutePath(const std::string& path);

}  // namespace platform
