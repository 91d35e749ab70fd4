#include "platform/wide_text_win32.h"

#include <windows.h>

#include <algorithm>
#include <climits>

namespace platform {
namespace {

/// Windows' texts for the WinHTTP errors the harness meets, for when
/// winhttp.dll has no message table to give them (as under Wine).
const char* winHttpErrorText(unsigned long error) {
  switch (error) {
    case 12002: return "The operation timed out";
    case 12007: return "The server name or address could not be resolved";
    case 12017: return "The operation was canceled";
    case 12029: return "A connection with the server could not be established";
    case 12030: return "The connection with the server was terminated abnormally";
    case 12152: return "The server returned an invalid or unrecognized response";
    case 12157: return "An error occurred in the secure channel support";
    case 12175: return "A security error occurred";
    default: return nullptr;
  }
}

}  // namespace

std::wstring widen(std::string_view utf8) {
  std::wstring out;
  if (utf8.empty()) return out;
  // Windows converts at most INT_MAX units per call; our texts are paths,
  // arguments and error messages, far below that.
  const int inLength = static_cast<int>(std::min<std::size_t>(utf8.size(), INT_MAX));
  const int length = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), inLength, nullptr, 0);
  if (length <= 0) return out;
  out.resize(static_cast<std::size_t>(length));
  ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), inLength, out.data(), length);
  return out;
}

std::string narrow(std::wstring_view utf16) {
  std::string out;
  if (utf16.empty()) return out;
  const int inLength = static_cast<int>(std::min<std::size_t>(utf16.size(), INT_MAX));
  const int length = ::WideCharToMultiByte(CP_UTF8, 0, utf16.data(), inLength, nullptr, 0, nullptr, nullptr);
  if (length <= 0) return out;
  out.resize(static_cast<std::size_t>(length));
  ::WideCharToMultiByte(CP_UTF8, 0, utf16.data(), inLength, out.data(), length, nullptr, nullptr);
  return out;
}

std::string systemErrorText(unsigned long error) {
  wchar_t* buffer = nullptr;
  // WinHTTP's codes are described by winhttp.dll, the rest by the system.
  const HMODULE winhttp = ::GetModuleHandleW(L"winhttp.dll");
  const DWORD flags = FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS |
                      (winhttp != nullptr ? FORMAT_MESSAGE_FROM_HMODULE : 0);
  const DWORD length = ::FormatMessageW(flags, winhttp, error, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::string text;
  if (length > 0 && buffer != nullptr) text = narrow(std::wstring_view(buffer, length));
  if (buffer != nullptr) ::LocalFree(buffer);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' || text.back() == '.')) {
    text.pop_back();
  }
  if (text.empty()) {
    const char* known = winHttpErrorText(error);
    text = known != nullptr ? known : "error " + std::to_string(error);
  }
  return text;
}

}  // namespace platform
