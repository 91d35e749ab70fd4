/*
 * Splits the UTF-16 command line with the shell's own function and converts each word.
 */
#include "platform/arguments.h"

#include <windows.h>
#include <shellapi.h>

#include "platform/wide_text_win32.h"

namespace platform {

std::vector<std::string> commandLineArguments(int argc, char** argv) {
  int count = 0;
  wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  // If the split fails, the ANSI argv is used.
  if (wide == nullptr) return std::vector<std::string>(argv, argv + argc);
  std::vector<std::string> arguments;
  arguments.reserve(static_cast<std::size_t>(count));
  // Copied before LocalFree releases the words' memory.
  for (int i = 0; i < count; ++i) arguments.push_back(narrow(wide[i]));
  ::LocalFree(wide);
  return arguments;
}

}  // namespace platform
