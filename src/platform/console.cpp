#include "platform/console.h"

#include <cstdio>

#include "platform/console_device.h"

namespace platform {

bool writeStandardStream(StandardStream stream, std::string_view utf8) {
  std::FILE* file = stream == StandardStream::kOutput ? stdout : stderr;
  switch (writeIfConsole(file, utf8)) {
    case ConsoleWrite::kWritten: return true;
    case ConsoleWrite::kFailed: return false;
    case ConsoleWrite::kNotAConsole: break;
  }
  const bool written = std::fwrite(utf8.data(), 1, utf8.size(), file) == utf8.size();
  if (std::fflush(file) == 0 && written) return true;
  // A stream in error stays so; clear it so that later writes are tried again.
  std::clearerr(file);
  return false;
}

}  // namespace platform
