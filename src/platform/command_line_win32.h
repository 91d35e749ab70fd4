// The command line of a Windows child process, built so that the child's C
// runtime (and CommandLineToArgvW) splits it back into exactly the arguments
// given.
#pragma once

#include <string>
#include <vector>

namespace platform {

/// `argument` as one command-line word: unchanged when it holds no space,
/// tab, line break or double quote and is not empty; otherwise in double
/// quotes, with each double quote and the backslashes before it escaped by
/// backslashes, and the backslashes at its end doubled.
std::wstring quoteArgument(const std::wstring& argument);

/// The words of `program` and `args`, quoted as above, joined by spaces.
std::wstring commandLine(const std::wstring& program, const std::vector<std::wstring>& args);

}  // namespace platform
