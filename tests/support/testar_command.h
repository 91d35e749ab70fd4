// How the end-to-end tests run the harness: the build's testar, or, when
// TESTAR_COMMAND is set, that command. scripts/test --windows sets it to the
// Wine loader followed by testar.exe (words separated by spaces), so that the
// same tests, with the same expectations, check the Windows build; where the
// Windows build answers in its platform's own words, or a Wine 8 defect is in
// the way, the tests ask testarUnderWine() and say so.
#pragma once

#include <string>
#include <vector>

#include "support/subprocess.h"

namespace testsupport {

/// The program and the words that come before testar's own arguments.
struct TestarCommand {
  std::string program;
  std::vector<std::string> leadingArgs;
};
const TestarCommand& testarCommand();

/// True when the harness under test is the Windows build, under Wine.
bool testarUnderWine();

/// Runs testar with `args` as runProcess runs a program.
ProcessOutcome runTestar(const std::vector<std::string>& args, const RunOptions& options);

/// The command that runs testar, quoted for sh, arguments to follow.
std::string testarShellCommand();

/// `text` in single quotes for sh: one word, whatever it holds.
std::string shellQuoted(const std::string& text);

/// The program name testar sees for itself (the usage text shows it): the
/// build's path, or under Wine the Windows path of testar.exe.
std::string testarProgramName();

/// `path` with the separator of the harness under test in place of each '/'.
std::string testarPath(std::string path);

/// An absolute path of this machine as the harness under test writes it:
/// unchanged, or under Wine the path on drive Z:, which Wine maps to "/".
std::string testarAbsolutePath(const std::string& path);

}  // namespace testsupport
