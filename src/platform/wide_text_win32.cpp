/*
 * Converts text between UTF-8 and UTF-16 by calling Windows twice each way, once to measure and
 * once to fill, and turns system error codes into messages that pass through the same conversion.
 * A failed conversion gives an empty string, not an error.
 */
#include "platform/wide_text_win32.h"

#include <windows.h>

#include <algorithm>
#include <climits>

namespace platform {

std::wstring widen(std::string_view utf8) {
  std::wstring out;
  if (utf8.empty()) return out;
  // Windows converts at most INT_MAX units per call; our texts are paths,
  // arguments and error messages, far below that.
  const int inLength = static_cast<int>(std::min<std::size_t>(utf8.size(), INT_MAX));
  // The explicit input length keeps a terminator out of the count: the two bytes of "é" give a
  // length of 1.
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
  const DWORD flags = FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;
  // Windows allocates the message and stores its address through the cast pointer, so the buffer
  // must go back through LocalFree.
  const DWORD length = ::FormatMessageW(flags, nullptr, error, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::string text;
  if (length > 0 && buffer != nullptr) text = narrow(std::wstring_view(buffer, length));
  if (buffer != nullptr) ::LocalFree(buffer);
  // Strips the whole run of endings: "Access is denied.\r\n" becomes "Access is denied".
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' || text.back() == '.')) {
    text.pop_back();
  }
  // Also reached when the conversion to UTF-8 failed, so the result is never empty.
  if (text.empty()) text = "error " + std::to_string(error);
  return text;
}

}  // namespace platform
