// The command line as the harness reads it.
#pragma once

#include <string>
#include <vector>

namespace platform {

/// The program's arguments in UTF-8, the program name first: `argv` as it is
/// on POSIX; on Windows the process's command line (UTF-16) split by the
/// rules of the C runtime, since `argv` there is in the ANSI code page.
std::vector<std::string> commandLineArguments(int argc, char** argv);

}  // namespace platform
