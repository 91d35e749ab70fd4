/*
 * Reads the command once, then derives from its words both how to launch the harness and how to
 * spell the paths it prints.
 */
#include <stdlib.h>

#include <sstream>

#include "support/testar_command.h"

namespace testsupport {

const TestarCommand& testarCommand() {
  // Built at the first call and kept, so later changes of the variable have no effect. An empty
  // variable counts as unset.
  static const TestarCommand command = [] {
    TestarCommand made;
    const char* text = ::getenv("TESTAR_COMMAND");
    if (text == nullptr || *text == '\0') {
      made.program = TESTAR_BINARY;
      return made;
    }
    std::istringstream words(text);
    words >> made.program;
    for (std::string word; words >> word;) made.leadingArgs.push_back(word);
    return made;
  }();
  return command;
}

// Any word after the program counts as Wine: "wine testar.exe" does, a lone "/tmp/testar" does
// not.
bool testarUnderWine() { return !testarCommand().leadingArgs.empty(); }

ProcessOutcome runTestar(const std::vector<std::string>& args, const RunOptions& options) {
  std::vector<std::string> all = testarCommand().leadingArgs;
  all.insert(all.end(), args.begin(), args.end());
  return runProcess(testarCommand().program, all, options);
}

std::string shellQuoted(const std::string& text) {
  std::string out = "'";
  // A quote closes the string, adds an escaped quote and reopens it: it's becomes 'it'\''s'.
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

std::string testarShellCommand() {
  std::string command = shellQuoted(testarCommand().program);
  for (const std::string& word : testarCommand().leadingArgs) command += " " + shellQuoted(word);
  return command;
}

std::string testarPath(std::string path) {
  if (!testarUnderWine()) return path;
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  return path;
}

// Under Wine "/opt/t.exe" becomes "Z:\opt\t.exe"; relative and empty paths pass unchanged.
std::string testarAbsolutePath(const std::string& path) {
  if (!testarUnderWine() || path.empty() || path.front() != '/') return path;
  return "Z:" + testarPath(path);
}

std::string testarProgramName() {
  if (!testarUnderWine()) return TESTAR_BINARY;
  // The last leading word is taken as the executable; the check above ensures there is one.
  return testarAbsolutePath(testarCommand().leadingArgs.back());
}

}  // namespace testsupport
