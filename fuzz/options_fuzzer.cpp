// The option parser over any arguments (the input split at NUL bytes).
// Outcomes are consistent: a run carries no exit text; an exit is help
// (status 0, exactly the usage text) or an error (status 2, a message line
// followed by the usage text). The options of a run, written back as
// "-name=value" arguments, parse to the same options.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "config/options.h"
#include "fuzz_check.h"

namespace {

const std::string kProgram = "build/testar";

std::vector<std::string> splitAtNul(std::string_view input) {
  std::vector<std::string> args;
  if (input.empty()) return args;
  std::size_t start = 0;
  for (;;) {
    const std::size_t nul = input.find('\0', start);
    args.emplace_back(input.substr(start, nul - start));
    if (nul == std::string_view::npos) return args;
    start = nul + 1;
  }
}

std::string flag(bool value) { return value ? "true" : "false"; }

/// The options as one "-name=value" argument per option.
std::vector<std::string> asArguments(const config::Options& options) {
  return {"-bg=" + flag(options.bgMode),
          "-html=" + options.htmlFile,
          "-junit=" + options.junitFile,
          "-localhost=" + flag(options.useLocalhost),
          "-suffix=" + options.suffix,
          "-t=" + options.testFile,
          "-test-config=" + options.testConfigFlag,
          "-test-golden=" + flag(options.testGolden),
          "-update=" + flag(options.update),
          "-ws=" + options.wsPort};
}

bool sameOptions(const config::Options& a, const config::Options& b) {
  return a.update == b.update && a.testGolden == b.testGolden && a.testFile == b.testFile &&
         a.wsPort == b.wsPort && a.useLocalhost == b.useLocalhost && a.bgMode == b.bgMode &&
         a.suffix == b.suffix && a.testConfigFlag == b.testConfigFlag && a.junitFile == b.junitFile &&
         a.htmlFile == b.htmlFile;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::string> args = splitAtNul(std::string_view(reinterpret_cast<const char*>(data), size));
  const config::ParseOutcome outcome = config::parseOptions(kProgram, args);
  const std::string usage = config::usageText(kProgram);

  if (outcome.action == config::ParseOutcome::Action::kExit) {
    if (outcome.exitStatus == 0) {
      fuzzing::checkSame(outcome.errorText, usage, "help gives something else than the usage text");
      return 0;
    }
    fuzzing::check(outcome.exitStatus == 2, "an option error exits with a status other than 2");
    const std::string& text = outcome.errorText;
    fuzzing::check(text.size() > usage.size() + 1 && text.compare(text.size() - usage.size(), usage.size(), usage) == 0 &&
                       text[text.size() - usage.size() - 1] == '\n',
                   "an option error is not a message followed by the usage text");
    return 0;
  }

  fuzzing::check(outcome.exitStatus == 0 && outcome.errorText.empty(), "a run carries an exit status or text");
  const config::ParseOutcome again = config::parseOptions(kProgram, asArguments(outcome.options));
  fuzzing::check(again.action == config::ParseOutcome::Action::kRun, "the options written back do not parse");
  fuzzing::check(sameOptions(again.options, outcome.options), "the options written back parse differently");
  return 0;
}
