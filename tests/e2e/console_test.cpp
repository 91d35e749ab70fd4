// Console text with accents, end to end: on a terminal (under Wine, a Windows
// console that Wine shows on the terminal) and through pipes, the user reads
// the characters the harness wrote.
#include <string>
#include <vector>

#include "e2e/run_fixture.h"
#include "support/testar_command.h"

namespace {

using testing::HasSubstr;
using testing::Not;

class ConsoleTest : public e2e::RunTest {
 protected:
  /// Runs testar with `args` on a terminal of its own, which `script` gives
  /// it; the terminal shows UTF-8. Standard output and error both reach the
  /// terminal: the outcome's `out` is what it showed.
  testsupport::ProcessOutcome runOnTerminal(const std::vector<std::string>& args) {
    std::string command = testsupport::testarShellCommand();
    for (const std::string& arg : args) command += " " + testsupport::shellQuoted(arg);
    testsupport::RunOptions options = runOptions();
    for (const char* setting : {"SHELL=/bin/sh", "LANG=C.UTF-8", "LC_ALL=C.UTF-8"}) {
      options.extraEnvironment.push_back(setting);
    }
    return testsupport::runProcess("/usr/bin/script", {"-q", "-f", "-e", "-c", command, "/dev/null"}, options);
  }
};

// "concluídos" ends every run on the standard output; a golden file in a
// missing directory named with accents gives a line on the error output.
TEST_F(ConsoleTest, AccentsReachATerminalAndAPipeAsUtf8) {
  testsupport::writeTextFile(dir_.path() / "cat.json",
                             "[" + e2e::scriptedEntry("a\u00e7\u00e3o/T", "{}") + "," + e2e::scriptedEntry("OK", "{}") + "]");
  const std::vector<std::string> args = {"-t", "cat.json", "-ws", portText(), "-update"};
  const std::string finished = "conclu\u00eddos";
  const std::string refused = testsupport::testarPath("golden_files/a\u00e7\u00e3o/T.golden");
  const std::string replacement = "\ufffd";

  // A terminal shows both streams, in the order written.
  const testsupport::ProcessOutcome terminal = runOnTerminal(args);
  EXPECT_EQ(terminal.exitStatus, 1) << terminal.out;
  EXPECT_THAT(terminal.out, HasSubstr("Testes " + finished + ". Logs detalhados")) << terminal.out;
  EXPECT_THAT(terminal.out, HasSubstr("Error creating golden file " + refused));
  EXPECT_THAT(terminal.out, Not(HasSubstr(replacement)));

  // Pipes get the UTF-8 bytes as they were written.
  const testsupport::ProcessOutcome piped = runTestar(args);
  EXPECT_EQ(piped.exitStatus, 1) << piped.err;
  EXPECT_THAT(consoleLines(piped).back(),
              testing::StartsWith("Testes " + finished + ". Logs detalhados salvos em 'detailed.log'"));
  EXPECT_THAT(testsupport::stripTimestamps(piped.err),
              testing::ElementsAre(testing::StartsWith("Error creating golden file " + refused + ": ")));
  EXPECT_THAT(piped.out + piped.err, Not(HasSubstr(replacement)));
}

}  // namespace
