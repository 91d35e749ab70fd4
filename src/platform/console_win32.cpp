#include "platform/console.h"

#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <stdio.h>

#include <algorithm>
#include <string>

#include "platform/console_device.h"
#include "platform/wide_text_win32.h"

namespace platform {
namespace {

/// Characters per WriteConsoleW call: older consoles refuse a call whose
/// buffer is larger than about 64 KB.
constexpr std::size_t kConsoleChunk = 8192;

/// The console behind `stream`, or nullptr when it is a file, a pipe or closed.
HANDLE consoleOf(std::FILE* stream) {
  const intptr_t native = ::_get_osfhandle(::_fileno(stream));
  const HANDLE handle = reinterpret_cast<HANDLE>(native);
  if (handle == INVALID_HANDLE_VALUE || handle == nullptr) return nullptr;
  DWORD mode = 0;
  return ::GetConsoleMode(handle, &mode) ? handle : nullptr;
}

/// Writes all of `text`, never splitting a surrogate pair between two calls.
bool writeAllWide(HANDLE console, std::wstring_view text) {
  while (!text.empty()) {
    std::size_t size = std::min(text.size(), kConsoleChunk);
    if (size < text.size() && size > 1 && IS_HIGH_SURROGATE(text[size - 1])) --size;
    DWORD written = 0;
    if (!::WriteConsoleW(console, text.data(), static_cast<DWORD>(size), &written, nullptr) || written == 0) {
      return false;
    }
    text.remove_prefix(std::min<std::size_t>(written, text.size()));
  }
  return true;
}

}  // namespace

// The harness writes UTF-8 with single line feeds. The C runtime's streams are
// put in binary mode, so that "\n" is not turned into "\r\n" in files and
// pipes. A console is written in UTF-16 (writeIfConsole), so its code page
// plays no part.
void prepareConsole() {
  ::_setmode(::_fileno(stdout), _O_BINARY);
  ::_setmode(::_fileno(stderr), _O_BINARY);
}

// A console shows bytes through its code page, which need not be UTF-8 and,
// under some consoles, is applied byte by byte: accents come out garbled.
// The text goes to it as characters instead. Anything still buffered in the
// C stream goes first, to keep the order.
ConsoleWrite writeIfConsole(std::FILE* stream, std::string_view utf8) {
  const HANDLE console = consoleOf(stream);
  if (console == nullptr) return ConsoleWrite::kNotAConsole;
  std::fflush(stream);
  return writeAllWide(console, widen(utf8)) ? ConsoleWrite::kWritten : ConsoleWrite::kFailed;
}

}  // namespace platform
