#include "platform/command_line_win32.h"

namespace platform {

std::wstring quoteArgument(const std::wstring& argument) {
  if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) return argument;
  std::wstring quoted = L"\"";
  std::size_t backslashes = 0;
  for (const wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    // Backslashes are literal unless a double quote follows them.
    quoted.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    quoted.push_back(c);
  }
  // The closing quote follows: the backslashes before it are doubled.
  quoted.append(backslashes * 2, L'\\');
  quoted.push_back(L'"');
  return quoted;
}

std::wstring commandLine(const std::wstring& program, const std::vector<std::wstring>& args) {
  std::wstring line = quoteArgument(program);
  for (const std::wstring& arg : args) {
    line.push_back(L' ');
    line.append(quoteArgument(arg));
  }
  return line;
}

}  // namespace platform
