// A program for the process tests on Windows: it reports what it was given.
// On its standard output, one line each: its own file ("exe: ..."), every
// argument ("arg: ..."), its
// working directory ("cwd: ..."), what reading its standard input gave
// ("stdin: N bytes" or "stdin: error N"), and, when TEST_CHILD_HANDLE names a
// handle value, whether that handle is open in this process ("handle: open"
// or "handle: closed"). Then: TEST_CHILD_STDERR is written to the error
// output, TEST_CHILD_OUTPUT_BYTES more bytes to the standard output,
// TEST_CHILD_SLEEP_MS milliseconds pass, and the exit status is
// TEST_CHILD_EXIT (0 by default). Texts are UTF-8.
#include <windows.h>
#include <shellapi.h>

#include <cstdint>
#include <string>

#include "platform/wide_text_win32.h"

namespace {

std::wstring variable(const wchar_t* name) {
  wchar_t value[4096];
  const DWORD length = ::GetEnvironmentVariableW(name, value, 4096);
  return length > 0 && length < 4096 ? std::wstring(value, length) : L"";
}

void write(HANDLE handle, const std::string& text) {
  DWORD written = 0;
  if (handle != nullptr && handle != INVALID_HANDLE_VALUE) {
    ::WriteFile(handle, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  }
}

}  // namespace

int main() {
  const HANDLE out = ::GetStdHandle(STD_OUTPUT_HANDLE);
  wchar_t exe[MAX_PATH];
  const DWORD exeLength = ::GetModuleFileNameW(nullptr, exe, MAX_PATH);
  write(out, "exe: " + platform::narrow(std::wstring_view(exe, exeLength)) + "\n");
  int count = 0;
  wchar_t** args = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  for (int i = 1; i < count; ++i) write(out, "arg: " + platform::narrow(args[i]) + "\n");
  wchar_t cwd[MAX_PATH];
  const DWORD cwdLength = ::GetCurrentDirectoryW(MAX_PATH, cwd);
  write(out, "cwd: " + platform::narrow(std::wstring_view(cwd, cwdLength)) + "\n");

  char buffer[4096];
  DWORD total = 0;
  DWORD n = 0;
  BOOL read = TRUE;
  while ((read = ::ReadFile(::GetStdHandle(STD_INPUT_HANDLE), buffer, sizeof buffer, &n, nullptr)) && n > 0) {
    total += n;
  }
  const DWORD readError = ::GetLastError();
  write(out, read || readError == ERROR_BROKEN_PIPE ? "stdin: " + std::to_string(total) + " bytes\n"
                                                    : "stdin: error " + std::to_string(readError) + "\n");

  const std::wstring handle = variable(L"TEST_CHILD_HANDLE");
  if (!handle.empty()) {
    DWORD flags = 0;
    const HANDLE probe = reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(std::stoull(handle)));
    write(out, ::GetHandleInformation(probe, &flags) ? "handle: open\n" : "handle: closed\n");
  }
  write(::GetStdHandle(STD_ERROR_HANDLE), platform::narrow(variable(L"TEST_CHILD_STDERR")));
  const std::wstring bytes = variable(L"TEST_CHILD_OUTPUT_BYTES");
  if (!bytes.empty()) write(out, std::string(std::stoul(bytes), 'o'));
  const std::wstring sleep = variable(L"TEST_CHILD_SLEEP_MS");
  if (!sleep.empty()) ::Sleep(static_cast<DWORD>(std::stoul(sleep)));
  const std::wstring status = variable(L"TEST_CHILD_EXIT");
  return status.empty() ? 0 : std::stoi(status);
}
