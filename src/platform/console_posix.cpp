#include "platform/console.h"
#include "platform/console_device.h"

namespace platform {

// POSIX streams never translate line breaks: nothing to do.
void prepareConsole() {}

// A terminal takes UTF-8 bytes as they are.
ConsoleWrite writeIfConsole(std::FILE*, std::string_view) { return ConsoleWrite::kNotAConsole; }

}  // namespace platform
