/*
 * Turns a path into a read-only view through three steps: file handle, mapping object, view. Each
 * handle is closed once the next step has been tried, so the returned object owns just the view,
 * which its destructor unmaps.
 */
#include <windows.h>

#include "platform/mapped_file.h"
#include "platform/wide_text_win32.h"

namespace platform {
namespace {

common::Error failure(const char* operation, const std::string& path, DWORD error) {
  return common::Error{std::string(operation) + " " + path + ": " + systemErrorText(error),
                       error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? common::ErrorKind::kNotFound
                                                                                      : common::ErrorKind::kGeneral};
}

}  // namespace

common::Result<std::unique_ptr<MappedFile>> MappedFile::open(const std::string& path) {
  // Sharing all three accesses lets the open succeed while another program has the file open for
  // writing, and lets others write, rename or delete it meanwhile.
  HANDLE file = ::CreateFileW(widen(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return failure("open", path, ::GetLastError());
  LARGE_INTEGER size{};
  if (!::GetFileSizeEx(file, &size)) {
    // Taken before CloseHandle, which may replace the thread's last error.
    const DWORD error = ::GetLastError();
    ::CloseHandle(file);
    return failure("stat", path, error);
  }
  if (size.QuadPart == 0) {  // Windows maps no empty file
    ::CloseHandle(file);
    return std::unique_ptr<MappedFile>(new MappedFile(nullptr, 0));
  }
  // A maximum size of 0, 0 means the file's current size.
  HANDLE mapping = ::CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
  const DWORD mappingError = ::GetLastError();
  ::CloseHandle(file);  // the mapping keeps the file
  if (mapping == nullptr) return failure("map", path, mappingError);
  // Offset 0 and length 0 map everything from the start to the mapping's end.
  const void* address = ::MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0);
  const DWORD viewError = ::GetLastError();
  ::CloseHandle(mapping);  // the view keeps the mapping
  if (address == nullptr) return failure("map", path, viewError);
  return std::unique_ptr<MappedFile>(new MappedFile(address, static_cast<std::size_t>(size.QuadPart)));
}

MappedFile::~MappedFile() {
  if (address_ != nullptr) ::UnmapViewOfFile(address_);
}

}  // namespace platform
