// The command line: nineteen options, parsed once at the start of a run.
//
// Rules: one or two leading hyphens; "name=value" in one argument; a text
// option without "=" takes the next argument whatever it is; a boolean never
// takes the next argument; "--" ends the options and is dropped; a non-option
// argument or a lone "-" ends them; the last value of a repeated option wins.
// Whatever follows the end is returned unread, to be warned about.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace config {

/// The option values of one run.
struct Options {
  bool update = false;          ///< -update: rewrite golden files.
  bool testGolden = false;      ///< -test-golden: compare with golden files.
  std::string testFile;         ///< -t: catalogue path (default TestMessagesFile).
  std::string wsPort = "65156"; ///< -ws: signer port.
  bool useLocalhost = true;     ///< -localhost: loopback default when -ws is empty.
  bool bgMode = false;          ///< -bg: launch and stop the signer.
  std::string suffix;           ///< -suffix: log file name suffix.
  std::string testConfigFlag;   ///< -test-config: global test configuration path.
  std::string runFilter;        ///< -run: only ids matching this ECMAScript expression (empty: all).
  std::int64_t timeoutSeconds = 600;  ///< -timeout: limit of each send, read and opening.
  std::string junitFile;        ///< -junit: where to write the JUnit XML report (empty: none).
  std::string ignorePaths;      ///< -ignore: comma-separated response paths the golden form ignores
                                ///< (config/response_paths.h; checked to compile; empty: none).
  bool accept = false;          ///< -accept given: accept golden files instead of running tests.
  std::string acceptFilter;     ///< -accept: the ids whose .received golden files are accepted, an
                                ///< ECMAScript expression matched as -run matches (empty: all).
  std::string htmlFile;         ///< -html: where to write the HTML report (empty: none).
  std::string correlate;        ///< -correlate: REQUEST_PATH=RESPONSE_PATH (config/correlation.h; empty: none).
  std::int64_t settleMs = 0;    ///< -settle: milliseconds to wait after each answer (0: not given).
  bool verify = false;          ///< -verify: verify every signed output of the run.
  std::string signingCa;        ///< -signing-ca: PEM file of the authorities signers chain to (empty: the platform's).
  std::int64_t maxMs = 0;       ///< -max-ms: milliseconds an answer may take, for the tests without maxMs (0: not given).
};

/// What parsing decided.
struct ParseOutcome {
  enum class Action { kRun, kExit };
  Action action = Action::kRun;
  Options options;       ///< Valid when action is kRun.
  int exitStatus = 0;    ///< With kExit: 0 for help, 2 for an error.
  std::string errorText; ///< With kExit: what goes to the error output (message and usage text).
  /// With kRun: the arguments after the end of the options, which nothing
  /// reads ("--" itself not among them).
  std::vector<std::string> ignoredArguments;
  /// With kRun: the name of the boolean option, given without "=", right
  /// before the first ignored argument ("update" for "-update false"); empty
  /// when the first ignored argument follows anything else.
  std::string ignoredAfterBoolean;
};

/// Parses `args` (the arguments after the program path). `programPath` is
/// the first word of the command line, named in the usage text. Never exits.
ParseOutcome parseOptions(const std::string& programPath, const std::vector<std::string>& args);

/// The usage text, byte for byte, for `programPath`.
std::string usageText(const std::string& programPath);

/// The warning that names the ignored arguments of `outcome` (without the
/// date-time prefix): "Warning: testar takes no arguments after its options;
/// ignored: false -run PDF-C (a boolean option is switched off with =, as in
/// -update=false)", the part in parentheses only after a boolean option.
/// Empty when no argument was ignored.
std::string ignoredArgumentsWarning(const ParseOutcome& outcome);

/// Parses the process's command line; on help or an option error writes the
/// outcome's text to the error output and ends the process with its status.
/// Arguments after the options are named in a warning on the error output
/// (logging::errorLogger()) before anything else happens.
Options parseCommandLineOrExit(int argc, char** argv);


}  // namespace config
