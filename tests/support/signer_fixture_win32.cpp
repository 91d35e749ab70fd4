// The stand-in signer for the Windows tests, which run under Wine: the Linux
// binary of the build, started through Wine (which runs a Unix program
// detached, with no handle to wait for or kill it). It is tied to the test by
// its lifeline, a loopback connection it makes to us at start: closing our
// end, or the test process ending, ends the stand-in. Wine passes a Unix
// program our standard output, not our standard input or error output.
#include <winsock2.h>
#include <windows.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>

#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "platform/command_line_win32.h"
#include "platform/wide_text_win32.h"
#include "support/environment.h"
#include "support/host_paths.h"
#include "support/certificate_files.h"
#include "support/signer_fixture.h"

namespace testsupport {
namespace {

/// The certificates made by scripts/make-test-certs before the tests ran, in
/// the directory TESTAR_TEST_CERTS names (a path of the build machine).
std::string certificateDir() {
  static const std::string dir = [] {
    std::optional<std::string> named = environmentVariable("TESTAR_TEST_CERTS");
    if (!named || named->empty()) {
      ADD_FAILURE() << "TESTAR_TEST_CERTS names no certificate directory (scripts/test --windows sets it)";
      return std::string();
    }
    return *named;
  }();
  return dir;
}

/// Whether something accepts TCP connections on the loopback `port`.
bool listening(int port) {
  namespace net = boost::asio;
  net::io_context ioc;
  net::ip::tcp::socket socket(ioc);
  boost::system::error_code ec;
  socket.connect({net::ip::address_v4::loopback(), static_cast<unsigned short>(port)}, ec);
  return !ec;
}

/// A socket listening on a free loopback port, closed on destruction.
class LifelineListener {
 public:
  LifelineListener() {
    WSADATA data;
    started_ = ::WSAStartup(MAKEWORD(2, 2), &data) == 0;
    socket_ = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = ::htonl(INADDR_LOOPBACK);
    int length = sizeof address;
    if (socket_ == INVALID_SOCKET || ::bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(socket_, 1) != 0 || ::getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      return;
    }
    port_ = ::ntohs(address.sin_port);
  }
  ~LifelineListener() {
    if (socket_ != INVALID_SOCKET) ::closesocket(socket_);
    if (started_) ::WSACleanup();
  }
  LifelineListener(const LifelineListener&) = delete;
  LifelineListener& operator=(const LifelineListener&) = delete;

  int port() const { return port_; }
  /// The connection made within `limit`; INVALID_SOCKET when none came.
  SOCKET accept(std::chrono::seconds limit) {
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(socket_, &readable);
    timeval timeout{static_cast<long>(limit.count()), 0};
    if (::select(0, &readable, nullptr, nullptr, &timeout) != 1) return INVALID_SOCKET;
    return ::accept(socket_, nullptr, nullptr);
  }

 private:
  bool started_ = false;
  SOCKET socket_ = INVALID_SOCKET;
  int port_ = 0;
};

}  // namespace

std::string certificateFile(const std::string& name) { return certificateDir() + "/" + name; }
std::string certificateFolder() { return localPath(certificateDir()); }

bool StandinSigner::start(const std::vector<std::string>& args) {
  LifelineListener listener;
  if (listener.port() == 0) {
    ADD_FAILURE() << "cannot listen for the stand-in signer's lifeline";
    return false;
  }
  std::vector<std::wstring> wideArgs;
  for (const std::string& arg : args) wideArgs.push_back(platform::widen(arg));
  wideArgs.push_back(L"--lifeline");
  wideArgs.push_back(std::to_wstring(listener.port()));
  const std::wstring program = platform::widen(localPath(STANDIN_BINARY));
  std::wstring commandLine = platform::commandLine(program, wideArgs);

  SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
  HANDLE output = ::CreateFileW(platform::widen(dir_.file("stdout")).c_str(), GENERIC_WRITE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable, CREATE_ALWAYS, 0, nullptr);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = nullptr;
  startup.hStdOutput = output;
  startup.hStdError = output;
  PROCESS_INFORMATION info{};
  const BOOL started = ::CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                        nullptr, &startup, &info);
  const DWORD error = ::GetLastError();
  if (output != INVALID_HANDLE_VALUE) ::CloseHandle(output);
  if (!started) {
    ADD_FAILURE() << "cannot start the stand-in signer " << STANDIN_BINARY << ": error " << error;
    return false;
  }
  // For a Unix program Wine gives no process to wait for.
  if (info.hProcess != nullptr) ::CloseHandle(info.hProcess);
  if (info.hThread != nullptr) ::CloseHandle(info.hThread);

  // The lifeline, once the stand-in has made it.
  const SOCKET lifeline = listener.accept(std::chrono::seconds(10));
  if (lifeline == INVALID_SOCKET) {
    ADD_FAILURE() << "the stand-in signer did not connect its lifeline within 10 s";
    return false;
  }
  process_ = static_cast<std::intptr_t>(lifeline);
  return true;
}

bool StandinSigner::endedAtStart() { return false; }

void StandinSigner::kill() {
  if (process_ == -1) return;
  ::closesocket(static_cast<SOCKET>(process_));
  process_ = -1;
  // Gone when its port no longer takes connections.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (port_ != 0 && listening(port_)) {
    if (std::chrono::steady_clock::now() >= deadline) {
      ADD_FAILURE() << "the stand-in signer on port " << port_ << " did not end";
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

}  // namespace testsupport
