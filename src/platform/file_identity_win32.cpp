#include "platform/file_identity.h"

#include <windows.h>

#include <optional>

#include "platform/files.h"
#include "platform/wide_text_win32.h"

namespace platform {
namespace {

struct FileIdentity {
  DWORD volume;
  DWORD high;
  DWORD low;
};

/// The identity of an existing file or directory; none when it cannot be opened.
std::optional<FileIdentity> identityOf(const std::string& path) {
  // No access rights asked for: the attributes can be read even of a file
  // another program holds open without sharing.
  HANDLE file = ::CreateFileW(widen(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::nullopt;
  BY_HANDLE_FILE_INFORMATION information;
  const BOOL got = ::GetFileInformationByHandle(file, &information);
  ::CloseHandle(file);
  if (!got) return std::nullopt;
  return FileIdentity{information.dwVolumeSerialNumber, information.nFileIndexHigh, information.nFileIndexLow};
}

}  // namespace

bool sameFile(const std::string& a, const std::string& b) {
  const std::optional<FileIdentity> first = identityOf(a), second = identityOf(b);
  if (first && second) {
    return first->volume == second->volume && first->high == second->high && first->low == second->low;
  }
  common::Result<std::string> absoluteA = absolutePath(a), absoluteB = absolutePath(b);
  if (!absoluteA.ok() || !absoluteB.ok()) return false;
  const std::wstring wideA = widen(absoluteA.value()), wideB = widen(absoluteB.value());
  return ::CompareStringOrdinal(wideA.c_str(), static_cast<int>(wideA.size()), wideB.c_str(),
                                static_cast<int>(wideB.size()), TRUE) == CSTR_EQUAL;
}

bool isDirectory(const std::string& path) {
  const DWORD attributes = ::GetFileAttributesW(widen(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

}  // namespace platform
