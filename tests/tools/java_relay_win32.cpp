// The java that the end-to-end tests put on the search path of testar.exe
// in background mode under Wine, in place of the shell script they use on
// Linux (tests/e2e/background_fixture.cpp): Wine gives a Windows program no
// handle on a Linux program it starts, so the signer that testar.exe starts,
// watches and kills has to be a Windows program. It behaves as the script:
//
//   java -version   appends "probe" to RECORDS/java-probes and prints the
//                   version text (FAKE_JAVA_VERSION, default an OpenJDK 17 line)
//                   on FAKE_JAVA_VERSION_STREAM ("stdout", or stderr by
//                   default), then ends with FAKE_JAVA_VERSION_STATUS (0);
//                   FAKE_JAVA_VERSION_MODE=hang: it never ends.
//   java ARGS...    writes ARGS one per line to RECORDS/java-args, its working
//                   directory to RECORDS/java-cwd and appends its process id to
//                   RECORDS/java-pids; then, as FAKE_JAVA_MODE says: "silent"
//                   (never listens), "exit" (complains on its error output and
//                   ends with FAKE_JAVA_EXIT_STATUS, default 1), "orphan" (starts
//                   another of itself to serve, records its id in
//                   RECORDS/orphan-pids and ends with status 4 half a second
//                   later), "serve" (serves at once, records nothing); otherwise
//                   it waits FAKE_JAVA_DELAY seconds and serves.
//
// Serving is what the stand-in signer prints at start ("test-config: PATH" on
// the standard output for "-test-config PATH", "standin-signer: listening on
// 127.0.0.1:PORT" on the error output) and a plain TCP relay from the -Dws=
// port on 127.0.0.1 to the Linux stand-in signer on FAKE_JAVA_SIGNER_PORT, so
// that TLS and WebSocket are the stand-in's own. It runs until it is killed.
// RECORDS is the directory FAKE_JAVA_RECORDS names.
#include <winsock2.h>
#include <windows.h>
#include <shellapi.h>

#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "platform/wide_text_win32.h"

namespace {

/// The variable's value; `fallback` when it is unset.
std::wstring variable(const wchar_t* name, const std::wstring& fallback = L"") {
  wchar_t value[8192];
  ::SetLastError(ERROR_SUCCESS);
  const DWORD length = ::GetEnvironmentVariableW(name, value, 8192);
  if (length == 0 && ::GetLastError() == ERROR_ENVVAR_NOT_FOUND) return fallback;
  return std::wstring(value, length < 8192 ? length : 0);
}

void write(HANDLE handle, const std::string& text) {
  DWORD written = 0;
  if (handle != nullptr && handle != INVALID_HANDLE_VALUE) {
    ::WriteFile(handle, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  }
}

/// Writes `text` to RECORDS/`name`, appended or in place of what was there.
void record(const std::wstring& name, const std::string& text, bool append) {
  const std::wstring path = variable(L"FAKE_JAVA_RECORDS") + L"\\" + name;
  const HANDLE file = ::CreateFileW(path.c_str(), append ? FILE_APPEND_DATA : GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, append ? OPEN_ALWAYS : CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
  write(file, text);
  if (file != INVALID_HANDLE_VALUE) ::CloseHandle(file);
}

int version() {
  record(L"java-probes", "probe\n", true);
  if (variable(L"FAKE_JAVA_VERSION_MODE") == L"hang") ::Sleep(INFINITE);
  const std::string text =
      platform::narrow(variable(L"FAKE_JAVA_VERSION", L"openjdk version \"17.0.2\" 2022-01-18")) + "\n";
  const bool toStdout = variable(L"FAKE_JAVA_VERSION_STREAM") == L"stdout";
  write(::GetStdHandle(toStdout ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE), text);
  const std::wstring status = variable(L"FAKE_JAVA_VERSION_STATUS");
  return status.empty() ? 0 : std::stoi(status);
}

/// Copies from `from` to `to` until either side ends, then ends both.
void pump(SOCKET from, SOCKET to) {
  char buffer[65536];
  for (;;) {
    const int n = ::recv(from, buffer, sizeof buffer, 0);
    if (n <= 0) break;
    int sent = 0;
    while (sent < n) {
      const int m = ::send(to, buffer + sent, n - sent, 0);
      if (m <= 0) break;
      sent += m;
    }
    if (sent < n) break;
  }
  ::shutdown(to, SD_BOTH);
  ::shutdown(from, SD_BOTH);
}

sockaddr_in loopback(unsigned short port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = ::htonl(INADDR_LOOPBACK);
  address.sin_port = ::htons(port);
  return address;
}

/// Prints what the stand-in prints at start, then relays every connection to
/// `port` on to the stand-in signer.
int serve(const std::vector<std::wstring>& args) {
  unsigned short port = 0;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i].rfind(L"-Dws=", 0) == 0) port = static_cast<unsigned short>(std::stoul(args[i].substr(5)));
    if (args[i] == L"-test-config" && i + 1 < args.size()) {
      write(::GetStdHandle(STD_OUTPUT_HANDLE), "test-config: " + platform::narrow(args[i + 1]) + "\n");
    }
  }
  const unsigned short signer = static_cast<unsigned short>(std::stoul(variable(L"FAKE_JAVA_SIGNER_PORT", L"0")));
  WSADATA data;
  ::WSAStartup(MAKEWORD(2, 2), &data);
  const SOCKET listener = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in address = loopback(port);
  if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(listener, 16) != 0) {
    write(::GetStdHandle(STD_ERROR_HANDLE),
          "standin-signer: listening on 127.0.0.1:" + std::to_string(port) + ": address in use\n");
    return 1;
  }
  write(::GetStdHandle(STD_ERROR_HANDLE), "standin-signer: listening on 127.0.0.1:" + std::to_string(port) + "\n");
  for (;;) {
    const SOCKET client = ::accept(listener, nullptr, nullptr);
    if (client == INVALID_SOCKET) continue;
    const SOCKET upstream = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in target = loopback(signer);
    if (::connect(upstream, reinterpret_cast<sockaddr*>(&target), sizeof target) != 0) {
      ::closesocket(client);
      ::closesocket(upstream);
      continue;
    }
    std::thread([client, upstream] { pump(client, upstream); }).detach();
    std::thread([client, upstream] { pump(upstream, client); }).detach();
  }
}

/// Starts another of this program to serve (FAKE_JAVA_MODE=serve: nothing
/// recorded), records its id, and ends with status 4 half a second later.
int leaveAnOrphan() {
  wchar_t self[MAX_PATH];
  ::GetModuleFileNameW(nullptr, self, MAX_PATH);
  ::SetEnvironmentVariableW(L"FAKE_JAVA_MODE", L"serve");
  std::wstring commandLine = ::GetCommandLineW();
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  if (::CreateProcessW(self, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &info)) {
    record(L"orphan-pids", std::to_string(info.dwProcessId) + "\n", true);
    ::CloseHandle(info.hThread);
    ::CloseHandle(info.hProcess);
  }
  ::Sleep(500);
  return 4;
}

}  // namespace

int main() {
  int count = 0;
  wchar_t** argv = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  const std::vector<std::wstring> args(argv + 1, argv + count);
  if (args.size() == 1 && args[0] == L"-version") return version();
  const std::wstring mode = variable(L"FAKE_JAVA_MODE");
  if (mode == L"serve") return serve(args);

  std::string lines;
  for (const std::wstring& arg : args) lines += platform::narrow(arg) + "\n";
  record(L"java-args", lines, false);
  wchar_t cwd[MAX_PATH];
  const DWORD cwdLength = ::GetCurrentDirectoryW(MAX_PATH, cwd);
  record(L"java-cwd", platform::narrow(std::wstring_view(cwd, cwdLength)) + "\n", false);
  record(L"java-pids", std::to_string(::GetCurrentProcessId()) + "\n", true);

  if (mode == L"silent") ::Sleep(INFINITE);
  if (mode == L"exit") {
    write(::GetStdHandle(STD_ERROR_HANDLE), "Error: Invalid or corrupt jarfile target/tarvel-signer.jar\n");
    const std::wstring status = variable(L"FAKE_JAVA_EXIT_STATUS");
    return status.empty() ? 1 : std::stoi(status);
  }
  if (mode == L"orphan") return leaveAnOrphan();
  const std::wstring delay = variable(L"FAKE_JAVA_DELAY");
  if (!delay.empty()) ::Sleep(static_cast<DWORD>(std::stoul(delay)) * 1000);
  return serve(args);
}
