// Wine's own kernel32 exports map paths between Windows and Unix; they are
// looked up at run time, since Windows itself has no such functions (and no
// Linux stand-in signer to start).
#include "support/host_paths.h"

#include <windows.h>

#include <cstdlib>

#include "platform/wide_text_win32.h"

namespace testsupport {
namespace {

using ToUnix = char*(CDECL*)(const wchar_t*);
using ToWindows = wchar_t*(CDECL*)(const char*);

template <typename Function>
Function wineFunction(const char* name) {
  const HMODULE kernel32 = ::GetModuleHandleW(L"kernel32.dll");
  if (kernel32 == nullptr) return nullptr;
  return reinterpret_cast<Function>(reinterpret_cast<void*>(::GetProcAddress(kernel32, name)));
}

}  // namespace

std::string hostPath(const std::string& path) {
  static const ToUnix toUnix = wineFunction<ToUnix>("wine_get_unix_file_name");
  if (toUnix == nullptr) return path;
  char* unixPath = toUnix(platform::widen(path).c_str());
  if (unixPath == nullptr) return path;
  std::string result(unixPath);
  ::HeapFree(::GetProcessHeap(), 0, unixPath);
  return result;
}

std::string localPath(const std::string& hostPath) {
  static const ToWindows toWindows = wineFunction<ToWindows>("wine_get_dos_file_name");
  if (toWindows == nullptr) return hostPath;
  wchar_t* windowsPath = toWindows(hostPath.c_str());
  if (windowsPath == nullptr) return hostPath;
  std::string result = platform::narrow(windowsPath);
  ::HeapFree(::GetProcessHeap(), 0, windowsPath);
  return result;
}

}  // namespace testsupport
