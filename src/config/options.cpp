/*
 * Turns the command line into an Options value, or into an exit status with its text, driven by
 * one constant table. A row points at the Options members it sets, so parsing and the usage text
 * share it and have no branch per option. parseOptions() starts from the same defaultOptions()
 * that usageText() prints, scans the arguments once and stops at the first error. Text checks
 * compile a value just to learn whether it is acceptable; Options keeps the text. Only
 * parseCommandLineOrExit() writes output or ends the process.
 */
#include "config/options.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <utility>

#include "config/correlation.h"
#include "config/id_filter.h"
#include "config/quoted_text.h"
#include "config/response_paths.h"
#include "config/settings.h"
#include "logging/line_logger.h"

namespace config {
namespace {

/// Why a text value is refused (empty when it is accepted).
using TextCheck = std::string (*)(std::string_view value);

/// One option of the command line: a boolean (`flag` set), a text (`text`
/// set, optionally checked) or a whole number (`number` set).
struct OptionDefinition {
  std::string_view name;
  std::string_view help;
  // Exactly one of flag, text and number is non-null in a row. parseOptions() tests flag, then
  // number, and otherwise writes through text without testing it, so a row with none of the three
  // would use a null member pointer.
  bool Options::*flag = nullptr;
  std::string Options::*text = nullptr;
  // Consulted for text rows alone, and just for values from the command line; defaults are not
  // checked.
  TextCheck check = nullptr;
  std::int64_t Options::*number = nullptr;
  // Tells an option given with an empty text from one not given at all, which the text member
  // alone cannot show.
  bool Options::*given = nullptr;  ///< Set when the option is on the command line.
};

/// -run: an ECMAScript regular expression.
std::string checkRegularExpression(std::string_view value) {
  common::Result<IdFilter> compiled = IdFilter::compile(value);
  // The compiled filter is dropped and its error text kept. An empty string means accepted, so a
  // failure has to carry a non-empty message to be noticed.
  return compiled.ok() ? "" : compiled.error().message;
}

/// -ignore: comma-separated response paths.
std::string checkIgnorePaths(std::string_view value) {
  common::Result<ResponsePaths> compiled = compileResponsePathList(value);
  return compiled.ok() ? "" : compiled.error().message;
}

/// -correlate: REQUEST_PATH=RESPONSE_PATH.
std::string checkCorrelation(std::string_view value) {
  common::Result<Correlation> compiled = compileCorrelation(value);
  return compiled.ok() ? "" : compiled.error().message;
}

/// Every option, in byte order of the names (the order of the usage text).
constexpr OptionDefinition kOptionDefinitions[] = {
    {"accept", "Accept the reviewed .received golden files of the tests whose id matches this regular expression, "
     "without running tests", nullptr, &Options::acceptFilter, checkRegularExpression, nullptr, &Options::accept},
    {"bg", "Start Divoverod Tarvel in background mode before running tests", &Options::bgMode},
    {"correlate", "Pair each answer with its request by a value the signer echoes: REQUEST_PATH=RESPONSE_PATH "
     "(e.g. nonce=nonce)", nullptr, &Options::correlate, checkCorrelation},
    {"html", "Write the run as one HTML page to this file", nullptr, &Options::htmlFile},
    {"ignore", "Response paths whose values golden files ignore, comma-separated (e.g. signingTime,timestamps.*.time)",
     nullptr, &Options::ignorePaths, checkIgnorePaths},
    {"junit", "Write a JUnit XML report of the run to this file", nullptr, &Options::junitFile},
    {"localhost", "Use localhost (127.0.0.1) instead of domain", &Options::useLocalhost},
    {"max-ms", "Milliseconds an answer may take, for every test without its own maxMs", nullptr, nullptr, nullptr,
     &Options::maxMs},
    {"run", "Run only the tests whose id matches this regular expression", nullptr, &Options::runFilter,
     checkRegularExpression},
    {"settle", "Milliseconds to wait after each answer for a further one before the next request", nullptr,
     nullptr, nullptr, &Options::settleMs},
    {"signing-ca", "PEM file of the authorities that signers' certificates must chain to (-verify; default: the "
     "system's)", nullptr, &Options::signingCa},
    {"suffix", "Suffix for log files (useful for parallel execution)", nullptr, &Options::suffix},
    {"t", "File with test messages", nullptr, &Options::testFile},
    {"test-config", "Path to test-config.json for the background process", nullptr, &Options::testConfigFlag},
    {"test-golden", "Test against golden files", &Options::testGolden},
    {"timeout", "Seconds allowed for each test's send and read, and for opening the connection", nullptr,
     nullptr, nullptr, &Options::timeoutSeconds},
    {"update", "Update golden files", &Options::update},
    {"verify", "Verify every signed output file (CMS, PDF and XML-DSig signatures)", &Options::verify},
    {"ws", "WebSocket port (e.g., 44444)", nullptr, &Options::wsPort},
};

/// A positive whole number in decimal digits, within int64.
std::optional<std::int64_t> parsePositiveNumber(std::string_view value) {
  std::int64_t number = 0;
  const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
  // from_chars stops at the first character that is no digit, so the end is compared too: "10s"
  // stops after "10" and is refused. "9223372036854775808" is one past int64 and sets the error,
  // "0" fails the sign test, and "007" is accepted as 7.
  if (value.empty() || error != std::errc() || end != value.data() + value.size() || number <= 0 ||
      value.front() == '+' || value.front() == '-') {
    return std::nullopt;
  }
  return number;
}

// Matches whole names, with no abbreviations. The result points into the constant table and so
// stays valid for the whole run.
const OptionDefinition* findOption(std::string_view name) {
  const auto found = std::find_if(std::begin(kOptionDefinitions), std::end(kOptionDefinitions),
                                  [&](const OptionDefinition& definition) { return definition.name == name; });
  return found == std::end(kOptionDefinitions) ? nullptr : found;
}

// Members not set here keep the initializers of Options, such as the port "65156".
Options defaultOptions() {
  Options options;
  options.testFile = TestMessagesFile;
  options.timeoutSeconds = TestTimeout;
  return options;
}

// Spellings are matched exactly: "yes", "tRUE" and the empty value of "-update=" all give nullopt,
// which the parser reports as an error.
std::optional<bool> parseBoolean(std::string_view value) {
  for (std::string_view yes : {"1", "t", "T", "TRUE", "true", "True"}) {
    if (value == yes) return true;
  }
  for (std::string_view no : {"0", "f", "F", "FALSE", "false", "False"}) {
    if (value == no) return false;
  }
  return std::nullopt;
}

// Builds a fresh outcome, so options parsed before the error or the help request are not carried
// along.
ParseOutcome exitWith(int status, std::string errorText) {
  ParseOutcome outcome;
  outcome.action = ParseOutcome::Action::kExit;
  outcome.exitStatus = status;
  outcome.errorText = std::move(errorText);
  return outcome;
}

/// How many ignored arguments the warning names; a shell pattern that
/// expanded to a thousand file names is not listed whole.
constexpr std::size_t kMaxIgnoredNamed = 20;

/// `argument` as the warning shows it: as it is when it holds no space and
/// nothing quotedText() escapes, otherwise in double quotes with its escapes.
std::string asTyped(const std::string& argument) {
  const std::string quoted = quotedText(argument);
  // Two extra bytes mean that quoting added just the quotes. "PDF-C" grows from 5 to 7 and is
  // shown bare; "a b" also grows by 2, hence the separate test for a space. An empty argument is
  // shown as a pair of quotes, since it would otherwise be invisible.
  const bool plain = !argument.empty() && quoted.size() == argument.size() + 2 &&
                     argument.find(' ') == std::string::npos;
  return plain ? argument : quoted;
}

ParseOutcome optionError(const std::string& programPath, std::string message) {
  message += '\n';
  message += usageText(programPath);
  return exitWith(2, std::move(message));
}

}  // namespace

std::string usageText(const std::string& programPath) {
  const Options defaults = defaultOptions();
  std::string usage = "Usage of " + programPath + ":\n";
  for (const OptionDefinition& definition : kOptionDefinitions) {
    usage += "  -";
    usage += definition.name;
    if (definition.text != nullptr) usage += " string";
    if (definition.number != nullptr) usage += " int";
    usage += "\n    \t";
    usage += definition.help;
    // Defaults that are false, empty or 0 are left out, so -localhost shows "(default true)" while
    // -settle shows none.
    if (definition.flag != nullptr && defaults.*definition.flag) usage += " (default true)";
    if (definition.text != nullptr && !(defaults.*definition.text).empty()) {
      usage += " (default " + quotedText(defaults.*definition.text) + ")";
    }
    if (definition.number != nullptr && defaults.*definition.number != 0) {
      usage += " (default " + std::to_string(defaults.*definition.number) + ")";
    }
    usage += '\n';
  }
  return usage;
}

ParseOutcome parseOptions(const std::string& programPath, const std::vector<std::string>& args) {
  ParseOutcome outcome;
  outcome.options = defaultOptions();
  Options& options = outcome.options;
  // Index of the first argument not yet consumed; whatever lies from here on when the loop ends is
  // reported as ignored.
  std::size_t next = 0;
  // Cleared for each option, so it survives the loop only if the last consumed argument was such a
  // boolean. For "-update false" it ends as "update", and "false" becomes the first ignored
  // argument.
  std::string_view bareBoolean;  // the previous argument, when it was a boolean without "="
  while (next < args.size()) {
    const std::string& arg = args[next];
    // A lone "-" or a non-option ends the options; so does "--", which is
    // dropped. Nothing after the end is read.
    if (arg.size() < 2 || arg[0] != '-') break;
    const std::size_t hyphens = arg[1] == '-' ? 2 : 1;
    if (arg.size() == hyphens) {
      ++next;
      // The argument just before the ignored ones is now "--", so no boolean hint applies.
      bareBoolean = {};
      break;
    }
    ++next;
    bareBoolean = {};

    std::string_view name = std::string_view(arg).substr(hyphens);
    // Refuses "---run", a bare "-=" and "--=x" before the name is looked up.
    if (name.empty() || name[0] == '-' || name[0] == '=') {
      return optionError(programPath, "bad flag syntax: " + arg);
    }
    std::optional<std::string_view> value;
    if (const std::size_t equals = name.find('='); equals != std::string_view::npos) {
      // Must be taken before name is shortened, as both are views of the same argument.
      // "-correlate=nonce=nonce" gives the name "correlate" and the value "nonce=nonce".
      value = name.substr(equals + 1);
      name = name.substr(0, equals);
    }

    const OptionDefinition* definition = findOption(name);
    if (definition == nullptr) {
      // Reached after the table lookup has failed, so a row named "h" or "help" would replace
      // this. Help ends parsing at once: later arguments are not examined, but an earlier error
      // has already won.
      if (name == "help" || name == "h") return exitWith(0, usageText(programPath));
      return optionError(programPath, "flag provided but not defined: -" + std::string(name));
    }
    // Set before the value is checked; a refused value discards these options anyway.
    if (definition->given != nullptr) options.*definition->given = true;
    if (definition->flag != nullptr) {
      if (!value) {
        options.*definition->flag = true;
        bareBoolean = definition->name;
        continue;
      }
      const std::optional<bool> parsed = parseBoolean(*value);
      if (!parsed) {
        return optionError(programPath, "invalid boolean value " + quotedText(*value) + " for -" +
                                            std::string(name) + ": parse error");
      }
      options.*definition->flag = *parsed;
    } else {
      if (!value) {
        if (next == args.size()) {
          return optionError(programPath, "flag needs an argument: -" + std::string(name));
        }
        // The next argument is taken even if it looks like an option: "-run -update" sets the
        // filter to "-update" and leaves update false. "-run=" already has a value, an empty one,
        // and takes nothing.
        value = args[next++];
      }
      if (definition->number != nullptr) {
        const std::optional<std::int64_t> number = parsePositiveNumber(*value);
        if (!number) {
          return optionError(programPath, "invalid value " + quotedText(*value) + " for flag -" +
                                              std::string(name) + ": not a positive whole number");
        }
        options.*definition->number = *number;
        continue;
      }
      if (definition->check != nullptr) {
        // Runs at each occurrence, so a bad value is an error even when a later repeat would have
        // replaced it.
        const std::string refused = definition->check(*value);
        if (!refused.empty()) {
          return optionError(programPath, "invalid value " + quotedText(*value) + " for flag -" +
                                              std::string(name) + ": " + refused);
        }
      }
      options.*definition->text = std::string(*value);
    }
  }
  // Tested after the loop so that the order of the options does not matter and final values count:
  // "-accept x -update -update=false" passes.
  if (options.accept) {
    if (options.update) return optionError(programPath, "-accept cannot be combined with -update");
    if (options.testGolden) return optionError(programPath, "-accept cannot be combined with -test-golden");
  }
  outcome.ignoredArguments.assign(args.begin() + static_cast<std::ptrdiff_t>(next), args.end());
  if (!outcome.ignoredArguments.empty()) outcome.ignoredAfterBoolean = std::string(bareBoolean);
  return outcome;
}

std::string ignoredArgumentsWarning(const ParseOutcome& outcome) {
  const std::vector<std::string>& ignored = outcome.ignoredArguments;
  if (ignored.empty()) return "";
  std::string warning = "Warning: testar takes no arguments after its options; ignored:";
  // With 25 ignored arguments, 20 are named and the text ends in "and 5 more".
  const std::size_t named = std::min(ignored.size(), kMaxIgnoredNamed);
  for (std::size_t i = 0; i < named; ++i) {
    warning += ' ';
    warning += asTyped(ignored[i]);
  }
  if (ignored.size() > named) warning += " and " + std::to_string(ignored.size() - named) + " more";
  if (!outcome.ignoredAfterBoolean.empty()) {
    warning += " (a boolean option is switched off with =, as in -" + outcome.ignoredAfterBoolean + "=false)";
  }
  return warning;
}

Options parseCommandLineOrExit(int argc, char** argv) {
  // argv may hold no program name; the usage text then names an empty one.
  const std::string programPath = argc > 0 && argv[0] != nullptr ? argv[0] : "";
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  ParseOutcome outcome = parseOptions(programPath, args);
  if (outcome.action == ParseOutcome::Action::kExit) {
    (void)logging::standardError().write(outcome.errorText);
    // Help text takes this route too, with status 0. std::exit does not unwind the stack, so the
    // locals here are not destroyed.
    std::exit(outcome.exitStatus);
  }
  if (const std::string warning = ignoredArgumentsWarning(outcome); !warning.empty()) {
    logging::errorLogger().log(warning);
  }
  // The move is explicit because a member of a local, unlike the local itself, would be copied on
  // return.
  return std::move(outcome.options);
}

}  // namespace config
