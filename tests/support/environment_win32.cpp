// The process's environment block, which the harness's code and child
// processes read; the C runtime's copy is kept in step for getenv.
#include <windows.h>

#include <stdlib.h>

#include <vector>

#include "platform/wide_text_win32.h"
#include "support/environment.h"

namespace testsupport {

std::optional<std::string> environmentVariable(const std::string& name) {
  const std::wstring wideName = platform::widen(name);
  ::SetLastError(ERROR_SUCCESS);
  const DWORD size = ::GetEnvironmentVariableW(wideName.c_str(), nullptr, 0);
  if (size == 0) {
    if (::GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
    return std::string();
  }
  std::vector<wchar_t> value(size);
  const DWORD length = ::GetEnvironmentVariableW(wideName.c_str(), value.data(), size);
  return platform::narrow(std::wstring_view(value.data(), length));
}

void setEnvironmentVariable(const std::string& name, const std::string& value) {
  ::SetEnvironmentVariableW(platform::widen(name).c_str(), platform::widen(value).c_str());
  ::_wputenv_s(platform::widen(name).c_str(), platform::widen(value).c_str());
}

void unsetEnvironmentVariable(const std::string& name) {
  ::SetEnvironmentVariableW(platform::widen(name).c_str(), nullptr);
  ::_wputenv_s(platform::widen(name).c_str(), L"");
}

}  // namespace testsupport
