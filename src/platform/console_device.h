// The platform's part of writing to a standard stream: a stream that is a
// console device may need its text in another form than bytes.
#pragma once

#include <cstdio>
#include <string_view>

namespace platform {

enum class ConsoleWrite {
  kNotAConsole,  ///< Nothing was written: the stream takes the bytes as they are.
  kWritten,      ///< The console shows the whole text.
  kFailed,       ///< The stream is a console and the text could not be written.
};

/// When `stream` is a console that needs it, writes the UTF-8 text `utf8` to
/// it as the console wants it.
ConsoleWrite writeIfConsole(std::FILE* stream, std::string_view utf8);

}  // namespace platform
