// The file system on Windows. Paths are UTF-8 in the harness and UTF-16 at
// every Windows call; the permission bits of the interface have no meaning
// here and are ignored. Handles are created not inheritable, so that a child
// process gets only the handles it is given. A file whose name Windows would
// not store as a plain file of that name (NUL.pdf, PDF:1, "a.") is neither
// created nor read: the error names the rule.
#include "platform/files.h"

#include <windows.h>

#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "platform/paths.h"
#include "platform/wide_text_win32.h"
#include "platform/windows_file_names.h"

namespace platform {
namespace {

/// "<operation> <path>: <cause>", the form of every file error.
std::string describe(std::string_view operation, std::string_view path, std::string_view cause) {
  std::string text(operation);
  text.push_back(' ');
  text.append(path);
  text.append(": ");
  text.append(cause);
  return text;
}

std::string describe(std::string_view operation, std::string_view path, DWORD error) {
  return describe(operation, path, systemErrorText(error));
}

common::ErrorKind kindOf(DWORD error) {
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? common::ErrorKind::kNotFound
                                                                        : common::ErrorKind::kGeneral;
}

common::Error failure(std::string_view operation, std::string_view path, DWORD error) {
  return common::Error{describe(operation, path, error), kindOf(error)};
}

/// The error "open <path>: <rule>" when Windows would not store the file
/// that `path` names as a plain file of that name; nullopt otherwise.
std::optional<common::Error> refusedName(std::string_view path) {
  std::optional<std::string> fault = windowsPathFault(path);
  if (!fault) return std::nullopt;
  return common::Error{describe("open", path, *fault)};
}

/// Opens `path` with `access` and `disposition`; other processes may read,
/// write and rename it meanwhile, as on POSIX.
HANDLE openFile(const std::string& path, DWORD access, DWORD disposition) {
  return ::CreateFileW(widen(path).c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                       nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

/// Writes all of `bytes`; false with the last error set on failure.
bool writeAll(HANDLE file, std::string_view bytes) {
  constexpr std::size_t kChunk = 1u << 30;  // WriteFile takes a 32-bit length
  while (!bytes.empty()) {
    const DWORD size = static_cast<DWORD>(std::min(bytes.size(), kChunk));
    DWORD written = 0;
    if (!::WriteFile(file, bytes.data(), size, &written, nullptr)) return false;
    bytes.remove_prefix(written);
  }
  return true;
}

/// The directory part of `path` ("." when it has none) and its last element.
std::pair<std::string, std::string> splitDirectory(const std::string& path) {
  const std::size_t separator = path.find_last_of("\\/:");
  if (separator == std::string::npos) return {".", path};
  std::string directory = path.substr(0, separator + 1);
  // "a\b" keeps "a"; a root ("\", "C:\", "C:") keeps its separator.
  if (directory.size() > 1 && isPathSeparator(directory.back()) && directory[directory.size() - 2] != ':') {
    directory.pop_back();
  }
  return {directory, path.substr(separator + 1)};
}

/// A name for a temporary file that no other process of ours picks at the same time.
std::string temporaryName(const std::string& name, unsigned attempt) {
  return "." + name + ".tmp-" + std::to_string(::GetCurrentProcessId()) + "-" +
         std::to_string(::GetTickCount64() % 100000) + "-" + std::to_string(attempt);
}

}  // namespace

// ---------------------------------------------------------------------------
// OutputFile

common::Result<std::unique_ptr<OutputFile>> OutputFile::create(const std::string& path, unsigned) {
  if (std::optional<common::Error> refused = refusedName(path)) return *refused;
  const HANDLE file = openFile(path, GENERIC_READ | GENERIC_WRITE, CREATE_ALWAYS);
  if (file == INVALID_HANDLE_VALUE) return failure("open", path, ::GetLastError());
  return std::unique_ptr<OutputFile>(new OutputFile(reinterpret_cast<std::intptr_t>(file), path));
}

OutputFile::~OutputFile() { close(); }

common::Status OutputFile::write(std::string_view bytes) {
  if (handle_ == -1) return failure("write", path_, ERROR_INVALID_HANDLE);
  if (!writeAll(reinterpret_cast<HANDLE>(handle_), bytes)) return failure("write", path_, ::GetLastError());
  return common::Status::Ok();
}

// Windows gathers writes only for unbuffered, page-aligned I/O: the pieces
// are joined and go out with one write.
common::Status OutputFile::writeParts(std::span<const std::string_view> pieces) {
  return common::ByteSink::writeParts(pieces);
}

void OutputFile::close() {
  if (handle_ == -1) return;
  ::CloseHandle(reinterpret_cast<HANDLE>(handle_));
  handle_ = -1;
}

// ---------------------------------------------------------------------------
// Directories

bool directoryExists(const std::string& path) {
  const DWORD attributes = ::GetFileAttributesW(widen(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

common::Status createDirectory(const std::string& path, unsigned) {
  if (::CreateDirectoryW(widen(path).c_str(), nullptr)) return common::Status::Ok();
  const DWORD error = ::GetLastError();
  if (error == ERROR_ALREADY_EXISTS && directoryExists(path)) return common::Status::Ok();
  return failure("mkdir", path, error);
}

// ---------------------------------------------------------------------------
// Whole files

common::Status writeFile(const std::string& path, std::string_view bytes, unsigned) {
  if (std::optional<common::Error> refused = refusedName(path)) return *refused;
  const HANDLE file = openFile(path, GENERIC_WRITE, CREATE_ALWAYS);
  if (file == INVALID_HANDLE_VALUE) return failure("open", path, ::GetLastError());
  const bool written = writeAll(file, bytes);
  const DWORD writeError = ::GetLastError();
  const bool closed = ::CloseHandle(file) != 0;
  if (!written) return failure("write", path, writeError);
  if (!closed) return failure("close", path, ::GetLastError());
  return common::Status::Ok();
}

std::unique_ptr<ReplaceError> replaceFileAtomically(const std::string& path, std::string_view bytes, unsigned) {
  using Stage = ReplaceError::Stage;
  auto fail = [&path](Stage stage, std::string_view operation, DWORD error) {
    return std::make_unique<ReplaceError>(ReplaceError{stage, describe(operation, path, error)});
  };
  if (std::optional<common::Error> refused = refusedName(path)) {
    return std::make_unique<ReplaceError>(ReplaceError{Stage::kCreate, refused->message});
  }

  // The temporary file lies beside the target so that the move stays within
  // one volume, where replacing the target is a single rename.
  const auto [directory, name] = splitDirectory(path);
  std::string temporary;
  HANDLE file = INVALID_HANDLE_VALUE;
  for (unsigned attempt = 0; file == INVALID_HANDLE_VALUE; ++attempt) {
    temporary = joinPath(directory, temporaryName(name, attempt));
    file = openFile(temporary, GENERIC_WRITE, CREATE_NEW);
    if (file == INVALID_HANDLE_VALUE && (::GetLastError() != ERROR_FILE_EXISTS || attempt >= 100)) {
      return fail(Stage::kCreate, "open", ::GetLastError());
    }
  }
  const std::wstring wideTemporary = widen(temporary);
  if (!writeAll(file, bytes)) {
    const DWORD error = ::GetLastError();
    ::CloseHandle(file);
    ::DeleteFileW(wideTemporary.c_str());
    return fail(Stage::kWrite, "write", error);
  }
  if (!::CloseHandle(file)) {
    const DWORD error = ::GetLastError();
    ::DeleteFileW(wideTemporary.c_str());
    return fail(Stage::kWrite, "close", error);
  }
  // A move that fails (a directory standing at the target, for example) is
  // the failure that creating the target in place would have met.
  if (!::MoveFileExW(wideTemporary.c_str(), widen(path).c_str(), MOVEFILE_REPLACE_EXISTING)) {
    const DWORD error = ::GetLastError();
    ::DeleteFileW(wideTemporary.c_str());
    return fail(Stage::kCreate, "open", error);
  }
  return nullptr;
}

common::Status checkCanReplace(const std::string& path) {
  const auto [directory, name] = splitDirectory(path);
  for (unsigned attempt = 0;; ++attempt) {
    const std::string temporary = joinPath(directory, temporaryName(name, attempt));
    const HANDLE file = openFile(temporary, GENERIC_WRITE, CREATE_NEW);
    if (file != INVALID_HANDLE_VALUE) {
      ::CloseHandle(file);
      ::DeleteFileW(widen(temporary).c_str());
      return common::Status::Ok();
    }
    if (::GetLastError() != ERROR_FILE_EXISTS || attempt >= 100) return failure("open", path, ::GetLastError());
  }
}

common::Result<std::string> readFile(const std::string& path) {
  if (std::optional<common::Error> refused = refusedName(path)) return *refused;
  const HANDLE file = openFile(path, GENERIC_READ, OPEN_EXISTING);
  if (file == INVALID_HANDLE_VALUE) return failure("open", path, ::GetLastError());
  std::string content;
  LARGE_INTEGER size;
  if (::GetFileSizeEx(file, &size) && size.QuadPart > 0) content.reserve(static_cast<std::size_t>(size.QuadPart));
  std::vector<char> buffer(64 * 1024);
  for (;;) {
    DWORD n = 0;
    if (!::ReadFile(file, buffer.data(), static_cast<DWORD>(buffer.size()), &n, nullptr)) {
      const DWORD error = ::GetLastError();
      ::CloseHandle(file);
      return failure("read", path, error);
    }
    if (n == 0) break;
    content.append(buffer.data(), n);
  }
  ::CloseHandle(file);
  return content;
}

// No plain file can stand under a refused name: there is nothing to remove,
// and removing what the name does reach (a stream of another file) is not ours.
common::Status removeFile(const std::string& path) {
  if (refusedName(path)) return common::Status::Ok();
  if (::DeleteFileW(widen(path).c_str())) return common::Status::Ok();
  const DWORD error = ::GetLastError();
  if (error == ERROR_FILE_NOT_FOUND) return common::Status::Ok();
  return failure("remove", path, error);
}

common::Status checkExists(const std::string& path) {
  if (::GetFileAttributesW(widen(path).c_str()) != INVALID_FILE_ATTRIBUTES) return common::Status::Ok();
  return failure("stat", path, ::GetLastError());
}

common::Result<std::string> absolutePath(const std::string& path) {
  // Windows resolves the path against the current directory (of the drive
  // it names, if any) and cleans it.
  const std::wstring wide = widen(path.empty() ? "." : path);
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = ::GetFullPathNameW(wide.c_str(), static_cast<DWORD>(buffer.size()), buffer.data(), nullptr);
    if (length == 0) return common::Error{"getwd: " + systemErrorText(::GetLastError())};
    if (length < buffer.size()) {
      buffer.resize(length);
      break;
    }
    buffer.resize(length);
  }
  // "C:\dir\" is cleaned to "C:\dir" as on POSIX; a drive's root keeps its separator.
  if (buffer.size() > 1 && buffer.back() == L'\\' && buffer[buffer.size() - 2] != L':') buffer.pop_back();
  return narrow(buffer);
}

common::Result<std::vector<DirectoryEntry>> listDirectory(const std::string& path) {
  WIN32_FIND_DATAW found;
  const std::string pattern = joinPath(path.empty() ? "." : path, "*");
  const HANDLE search = ::FindFirstFileExW(widen(pattern).c_str(), FindExInfoBasic, &found, FindExSearchNameMatch,
                                           nullptr, 0);
  if (search == INVALID_HANDLE_VALUE) {
    const DWORD error = ::GetLastError();
    // An empty directory still has "." and ".."; a search that finds nothing
    // at all means the directory is not there.
    return failure("open", path, error == ERROR_FILE_NOT_FOUND ? ERROR_PATH_NOT_FOUND : error);
  }
  std::vector<DirectoryEntry> entries;
  do {
    const std::wstring_view name = found.cFileName;
    if (name == L"." || name == L"..") continue;
    // A reparse point (a symbolic link or a junction) is not followed.
    const bool isDirectory = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
                             (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0;
    entries.push_back(DirectoryEntry{narrow(name), isDirectory});
  } while (::FindNextFileW(search, &found));
  const DWORD error = ::GetLastError();
  ::FindClose(search);
  if (error != ERROR_NO_MORE_FILES) return failure("read", path, error);
  return entries;
}

}  // namespace platform
