/*
 * Pins down the command line of testar: which arguments are accepted and what they set, which ones
 * end the process, and the exact text of usage, errors and warnings. The table tests give
 * parseOptions a list without the program path and examine the ParseOutcome, whose action says
 * whether to run with its options or to exit with its status and error text. CommandLineTest then
 * drives parseCommandLineOrExit with a real argv, where the same outcomes become output on
 * standard error and an exit status. kUsage is shared, so a changed help text shows in the usage
 * tests and in the rejected cases alike.
 */
#include "config/options.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "config/settings.h"
#include "support/subprocess.h"

namespace config {

// GoogleTest finds this by argument-dependent lookup, so it has to stand in the namespace of
// Options and outside the unnamed one below. Without it a failed comparison would show the object
// as raw bytes.
void PrintTo(const Options& o, std::ostream* os) {
  *os << "{update=" << o.update << " testGolden=" << o.testGolden << " testFile=\"" << o.testFile
      << "\" wsPort=\"" << o.wsPort << "\" useLocalhost=" << o.useLocalhost << " bgMode=" << o.bgMode
      << " suffix=\"" << o.suffix << "\" testConfigFlag=\"" << o.testConfigFlag << "\"}";
}

namespace {

// Gives the options as one tuple of references, so that two of them can be compared with a single
// ==. Nothing is copied: the tuple must not outlive the Options it was made from. A new option has
// to be added to this list, or the tests that use HasValues will not notice a wrong value in it.
auto fields(const Options& o) {
  return std::tie(o.update, o.testGolden, o.testFile, o.wsPort, o.useLocalhost, o.bgMode, o.suffix,
                  o.testConfigFlag, o.runFilter, o.timeoutSeconds, o.junitFile, o.ignorePaths, o.accept,
                  o.acceptFilter, o.htmlFile, o.correlate, o.settleMs, o.maxMs, o.verify, o.signingCa);
}

// Matches when all the fields listed in fields() are equal. The empty description makes GoogleMock
// build one from the matcher's name and its parameter, which is where PrintTo comes in.
MATCHER_P(HasValues, expected, "") { return fields(arg) == fields(expected); }

// The path appears in the first line of the usage text, so it has to agree with the start of
// kUsage.
const char kProgram[] = "./testar";

// The whole usage text, compared character by character. Options stand in name order, each with
// its help on a line of its own after four spaces and a tab. A default is shown only where there
// is one to speak of: text in quotes, as for -ws, and numbers and booleans bare, as for -timeout
// and -localhost.
const std::string kUsage =
    "Usage of ./testar:\n"
    "  -accept string\n"
    "    \tAccept the reviewed .received golden files of the tests whose id matches this regular expression, "
    "without running tests\n"
    "  -bg\n"
    "    \tStart Divoverod Tarvel in background mode before running tests\n"
    "  -correlate string\n"
    "    \tPair each answer with its request by a value the signer echoes: REQUEST_PATH=RESPONSE_PATH (e.g. "
    "nonce=nonce)\n"
    "  -html string\n"
    "    \tWrite the run as one HTML page to this file\n"
    "  -ignore string\n"
    "    \tResponse paths whose values golden files ignore, comma-separated (e.g. signingTime,timestamps.*.time)\n"
    "  -junit string\n"
    "    \tWrite a JUnit XML report of the run to this file\n"
    "  -localhost\n"
    "    \tUse localhost (127.0.0.1) instead of domain (default true)\n"
    "  -max-ms int\n"
    "    \tMilliseconds an answer may take, for every test without its own maxMs\n"
    "  -run string\n"
    "    \tRun only the tests whose id matches this regular expression\n"
    "  -settle int\n"
    "    \tMilliseconds to wait after each answer for a further one before the next request\n"
    "  -signing-ca string\n"
    "    \tPEM file of the authorities that signers' certificates must chain to (-verify; default: the system's)\n"
    "  -suffix string\n"
    "    \tSuffix for log files (useful for parallel execution)\n"
    "  -t string\n"
    "    \tFile with test messages (default \"arquivos-de-teste/nao-interativas.json\")\n"
    "  -test-config string\n"
    "    \tPath to test-config.json for the background process\n"
    "  -test-golden\n"
    "    \tTest against golden files\n"
    "  -timeout int\n"
    "    \tSeconds allowed for each test's send and read, and for opening the connection (default 600)\n"
    "  -update\n"
    "    \tUpdate golden files\n"
    "  -verify\n"
    "    \tVerify every signed output file (CMS, PDF and XML-DSig signatures)\n"
    "  -ws string\n"
    "    \tWebSocket port (e.g., 44444) (default \"65156\")\n";

/// What the regular-expression library says of "(" and of "[a-".
const std::string kUnmatchedParenthesis =
    "Unmatched marking parenthesis ( or \\(.  The error occurred while parsing the regular expression: '(>>>HERE>>>'.";
const std::string kUnmatchedBracket =
    "Unmatched [ or [^ in character class declaration.  The error occurred while parsing the regular expression: "
    "'[a->>>HERE>>>'.";

// Labels a case in the failure trace. The brackets keep empty arguments and spaces visible:
// {"-ws", ""} gives "args: [-ws] []".
std::string describe(const std::vector<std::string>& args) {
  std::string text = "args:";
  for (const auto& a : args) text += " [" + a + "]";
  return text;
}

TEST(UsageTextTest, ListsEveryOptionInNameOrderWithHelpAndDefaults) {
  EXPECT_EQ(usageText(kProgram), kUsage);
}

// Only the first line may depend on the program path. It is cut off together with its line break
// and compared with the path, space included; the remainder must equal that of kUsage.
TEST(UsageTextTest, NamesTheProgramPathAsGiven) {
  const std::string usage = usageText("/opt/my tools/testar");
  EXPECT_EQ(usage.substr(0, usage.find('\n') + 1), "Usage of /opt/my tools/testar:\n");
  EXPECT_EQ(usage.substr(usage.find('\n')), kUsage.substr(kUsage.find('\n')));
}

// Arguments that parse: the values are the defaults with `change` applied.
struct AcceptedCase {
  // The arguments as parseOptions takes them, without the program path.
  std::vector<std::string> args;
  // Edits the expected options, not the parsed ones. An empty function therefore states that the
  // arguments leave the defaults as they are.
  std::function<void(Options&)> change;
};

// Each case compares the complete set of options, so it also catches an argument that changes a
// field it should leave alone. For example, {"--max-ms=20", "-max-ms", "30"} must end with maxMs
// at 30 and everything else at its default.
TEST(ParseOptionsTest, Accepted) {
  const std::vector<AcceptedCase> cases = {
      {{}, [](Options&) {}},
      // Every option in its plain form.
      {{"-update"}, [](Options& o) { o.update = true; }},
      {{"-test-golden"}, [](Options& o) { o.testGolden = true; }},
      {{"-t", "list.json"}, [](Options& o) { o.testFile = "list.json"; }},
      {{"-ws", "44444"}, [](Options& o) { o.wsPort = "44444"; }},
      {{"-localhost=false"}, [](Options& o) { o.useLocalhost = false; }},
      {{"-bg"}, [](Options& o) { o.bgMode = true; }},
      {{"-suffix", "A"}, [](Options& o) { o.suffix = "A"; }},
      {{"-test-config", "cfg.json"}, [](Options& o) { o.testConfigFlag = "cfg.json"; }},
      {{"-run", "^PDF-"}, [](Options& o) { o.runFilter = "^PDF-"; }},
      {{"-run="}, [](Options& o) { o.runFilter = ""; }},
      {{"-run", "a|b(c)?[0-9]+$"}, [](Options& o) { o.runFilter = "a|b(c)?[0-9]+$"; }},
      {{"-timeout", "1"}, [](Options& o) { o.timeoutSeconds = 1; }},
      {{"-timeout=86400"}, [](Options& o) { o.timeoutSeconds = 86400; }},
      {{"-junit", "report.xml"}, [](Options& o) { o.junitFile = "report.xml"; }},
      {{"-ignore", "signingTime,timestamps.*.time"}, [](Options& o) { o.ignorePaths = "signingTime,timestamps.*.time"; }},
      {{"-ignore", "a\\,b"}, [](Options& o) { o.ignorePaths = "a\\,b"; }},
      {{"-ignore="}, [](Options& o) { o.ignorePaths = ""; }},
      {{"-accept", "^PDF-1$"}, [](Options& o) { o.accept = true; o.acceptFilter = "^PDF-1$"; }},
      // An empty expression matches every id, as with -run.
      {{"-accept="}, [](Options& o) { o.accept = true; }},
      {{"-accept", "x", "-update=false", "-bg"}, [](Options& o) { o.accept = true; o.acceptFilter = "x"; o.bgMode = true; }},
      {{"-html=run.html"}, [](Options& o) { o.htmlFile = "run.html"; }},
      {{"-correlate", "nonce=requestId"}, [](Options& o) { o.correlate = "nonce=requestId"; }},
      {{"-correlate", "meta.id=echo\\.id"}, [](Options& o) { o.correlate = "meta.id=echo\\.id"; }},
      {{"-settle", "400"}, [](Options& o) { o.settleMs = 400; }},
      {{"-verify"}, [](Options& o) { o.verify = true; }},
      {{"-verify=false"}, [](Options& o) { o.verify = false; }},
      {{"-signing-ca", "ca.pem", "-verify"}, [](Options& o) { o.signingCa = "ca.pem"; o.verify = true; }},
      {{"-max-ms", "1500"}, [](Options& o) { o.maxMs = 1500; }},
      {{"--max-ms=20", "-max-ms", "30"}, [](Options& o) { o.maxMs = 30; }},
      // One or two hyphens; values after "=".
      {{"--update", "--ws=1"}, [](Options& o) { o.update = true; o.wsPort = "1"; }},
      {{"-t=list.json"}, [](Options& o) { o.testFile = "list.json"; }},
      {{"-t=a=b"}, [](Options& o) { o.testFile = "a=b"; }},
      {{"-t="}, [](Options& o) { o.testFile = ""; }},
      {{"-ws="}, [](Options& o) { o.wsPort = ""; }},
      {{"-ws", ""}, [](Options& o) { o.wsPort = ""; }},
      {{"-suffix", " a b "}, [](Options& o) { o.suffix = " a b "; }},
      // A text option takes the next argument whatever it is.
      {{"-t", "-x"}, [](Options& o) { o.testFile = "-x"; }},
      {{"-t", "--"}, [](Options& o) { o.testFile = "--"; }},
      {{"-ws", "-bg"}, [](Options& o) { o.wsPort = "-bg"; }},
      {{"-suffix", "-help"}, [](Options& o) { o.suffix = "-help"; }},
      // A boolean never takes the next argument: "false" ends the options.
      {{"-localhost", "false", "-bg"}, [](Options&) {}},
      {{"-bg", "false", "-x"}, [](Options& o) { o.bgMode = true; }},
      // The ends of the options; nothing after them is read, errors included.
      {{"-bg", "--", "-update"}, [](Options& o) { o.bgMode = true; }},
      {{"--", "-x"}, [](Options&) {}},
      {{"-bg", "-", "-update"}, [](Options& o) { o.bgMode = true; }},
      {{"list.json", "-update"}, [](Options&) {}},
      {{"-update", "file", "-t"}, [](Options& o) { o.update = true; }},
      // The last value counts.
      {{"-ws", "1", "-ws=2"}, [](Options& o) { o.wsPort = "2"; }},
      {{"-localhost=false", "-localhost"}, [](Options&) {}},
      {{"-bg", "-bg=false"}, [](Options&) {}},
      {{"-t", "a", "-t", "b", "-t=c"}, [](Options& o) { o.testFile = "c"; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(describe(c.args));
    Options expected;
    // The catalogue and the timeout get their defaults from the named constants, the same values
    // that kUsage shows. This has to come before the case's change, which may replace them.
    expected.testFile = TestMessagesFile;
    expected.timeoutSeconds = TestTimeout;
    c.change(expected);
    const ParseOutcome outcome = parseOptions(kProgram, c.args);
    EXPECT_EQ(outcome.action, ParseOutcome::Action::kRun);
    // A successful parse leaves no error text, even when arguments after the options were ignored;
    // those are reported through separate members.
    EXPECT_EQ(outcome.errorText, "");
    EXPECT_THAT(outcome.options, HasValues(expected));
  }
}

// What follows the end of the options is returned unread, with the boolean
// option (given without "=") that the first of it follows.
TEST(ParseOptionsTest, ArgumentsAfterTheOptionsAreReturnedUnread) {
  const struct {
    std::vector<std::string> args;
    std::vector<std::string> ignored;
    std::string afterBoolean;
  } cases[] = {
      {{}, {}, ""},
      {{"-update", "-t", "cat.json"}, {}, ""},
      // A boolean never takes the next argument, so "false" ends the options.
      {{"-t", "cat.json", "-timeout", "2", "-update", "false", "-run", "PDF-C"}, {"false", "-run", "PDF-C"}, "update"},
      {{"--localhost", "0", "-bg"}, {"0", "-bg"}, "localhost"},
      {{"-bg", "-", "-update"}, {"-", "-update"}, "bg"},
      // With "=", the boolean had its value: what follows is just extra.
      {{"-update=true", "false"}, {"false"}, ""},
      {{"-t", "list.json", "extra", "-bg"}, {"extra", "-bg"}, ""},
      {{"list.json"}, {"list.json"}, ""},
      // "--" is dropped; only what comes after it is ignored.
      {{"-bg", "--"}, {}, ""},
      {{"-bg", "--", "false"}, {"false"}, ""},
      {{"--", "--", ""}, {"--", ""}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(describe(c.args));
    const ParseOutcome outcome = parseOptions(kProgram, c.args);
    // An assertion that fails here ends the whole test, since the ignored arguments mean something
    // only for an outcome that runs.
    ASSERT_EQ(outcome.action, ParseOutcome::Action::kRun);
    EXPECT_EQ(outcome.ignoredArguments, c.ignored);
    EXPECT_EQ(outcome.ignoredAfterBoolean, c.afterBoolean);
  }
  // The options before the end count as always.
  const ParseOutcome outcome =
      parseOptions(kProgram, {"-t", "cat.json", "-timeout", "2", "-update", "false", "-run", "PDF-C"});
  // The word "false" does not become the value of -update, which stays on, and -run after it is
  // never read, so the filter remains empty. The values set before that point are kept.
  EXPECT_TRUE(outcome.options.update);
  EXPECT_EQ(outcome.options.timeoutSeconds, 2);
  EXPECT_EQ(outcome.options.testFile, "cat.json");
  EXPECT_EQ(outcome.options.runFilter, "");
}

// The warning is built from two members of the outcome alone, so the cases fill these by hand
// instead of parsing. No ignored arguments give an empty warning, and the hint about "=" is added
// only when a boolean option came just before them.
TEST(IgnoredArgumentsWarningTest, NamesTheArgumentsAndTheBooleanTheyFollow) {
  std::vector<std::string> many;
  // One list of 25 names covers the limit: the first 20 are written out and the other 5 only
  // counted.
  for (int i = 1; i <= 25; ++i) many.push_back("f" + std::to_string(i) + ".json");
  std::string first20;
  // Each name brings its own leading space, so the text can follow "ignored:" directly in the
  // expected warning.
  for (int i = 1; i <= 20; ++i) first20 += " f" + std::to_string(i) + ".json";
  const struct {
    std::vector<std::string> ignored;
    std::string afterBoolean;
    std::string warning;
  } cases[] = {
      {{}, "", ""},
      {{"false", "-run", "PDF-C"}, "update",
       "Warning: testar takes no arguments after its options; ignored: false -run PDF-C (a boolean option is "
       "switched off with =, as in -update=false)"},
      {{"extra"}, "", "Warning: testar takes no arguments after its options; ignored: extra"},
      // Each argument reads back as itself: spaces, empty ones and escapes quoted.
      {{"a b", "", "x\ty", "c\"d", "-"}, "",
       R"(Warning: testar takes no arguments after its options; ignored: "a b" "" "x\ty" "c\"d" -)"},
      // A shell pattern that expanded to many files is not listed whole.
      {many, "", "Warning: testar takes no arguments after its options; ignored:" + first20 + " and 5 more"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.warning);
    ParseOutcome outcome;
    outcome.ignoredArguments = c.ignored;
    outcome.ignoredAfterBoolean = c.afterBoolean;
    EXPECT_EQ(ignoredArgumentsWarning(outcome), c.warning);
  }
}

// Twelve spellings are taken, and case matters: "TRUE", "True" and "true" count, while "tRUE" is
// among the rejected cases below.
TEST(ParseOptionsTest, EveryBooleanSpelling) {
  const struct {
    std::string value;
    bool parsed;
  } cases[] = {
      {"1", true},  {"t", true},  {"T", true},  {"TRUE", true},  {"true", true},  {"True", true},
      {"0", false}, {"f", false}, {"F", false}, {"FALSE", false}, {"false", false}, {"False", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    // Start from the opposite value so that a parse that changes nothing shows.
    const ParseOutcome outcome =
        parseOptions(kProgram, {c.parsed ? "-bg=false" : "-bg", "-bg=" + c.value});
    // An outcome that does not run would make the value below meaningless, so the test stops here.
    ASSERT_EQ(outcome.action, ParseOutcome::Action::kRun);
    EXPECT_EQ(outcome.options.bgMode, c.parsed);
  }
}

// Arguments that end the process: `message` is the line before the usage
// text, empty for a help request (the usage text alone).
struct RejectedCase {
  std::vector<std::string> args;
  // The exit status: 0 when help was asked for, 2 for an error.
  int status;
  // Without the line break at its end; the test adds that when it puts the usage text after it.
  std::string message;
};

// Parsing goes from left to right and the first problem decides. In {"-x", "-help"} the unknown
// name is reported and help is never reached, whereas {"-update", "-help", "-x"} gives help and
// never sees -x. Messages name an option with one hyphen even when it was given with two, except
// for bad syntax, which repeats the argument whole. The ban on -accept with -update or
// -test-golden looks at the values: -update=false beside -accept is among the accepted cases, and
// an empty -accept= still counts as given.
TEST(ParseOptionsTest, Rejected) {
  const std::vector<RejectedCase> cases = {
      // Help: neither help nor h is defined.
      {{"-h"}, 0, ""},
      {{"-help"}, 0, ""},
      {{"--help"}, 0, ""},
      {{"--h"}, 0, ""},
      {{"-help=x"}, 0, ""},
      {{"-h="}, 0, ""},
      {{"-update", "-help", "-x"}, 0, ""},
      // Names that are not defined; names are case-sensitive.
      {{"-x"}, 2, "flag provided but not defined: -x"},
      {{"--x=1"}, 2, "flag provided but not defined: -x"},
      {{"-Update"}, 2, "flag provided but not defined: -Update"},
      {{"-help-me"}, 2, "flag provided but not defined: -help-me"},
      {{"-x", "-help"}, 2, "flag provided but not defined: -x"},
      // A text option as the last argument without "=".
      {{"-t"}, 2, "flag needs an argument: -t"},
      {{"-update", "--ws"}, 2, "flag needs an argument: -ws"},
      // Boolean values after "=".
      {{"-bg=yes"}, 2, R"(invalid boolean value "yes" for -bg: parse error)"},
      {{"-localhost="}, 2, R"(invalid boolean value "" for -localhost: parse error)"},
      {{"-update=tRUE"}, 2, R"(invalid boolean value "tRUE" for -update: parse error)"},
      {{"-test-golden= 1"}, 2, R"(invalid boolean value " 1" for -test-golden: parse error)"},
      {{"-bg=a\"b\\c\n\x01"}, 2, R"(invalid boolean value "a\"b\\c\n\x01" for -bg: parse error)"},
      {{"-bg=yes", "-x"}, 2, R"(invalid boolean value "yes" for -bg: parse error)"},
      // Bad syntax names the whole argument.
      {{"---x"}, 2, "bad flag syntax: ---x"},
      {{"-=x"}, 2, "bad flag syntax: -=x"},
      {{"--=x"}, 2, "bad flag syntax: --=x"},
      {{"-="}, 2, "bad flag syntax: -="},
      {{"---"}, 2, "bad flag syntax: ---"},
      {{"-bg", "---update=1"}, 2, "bad flag syntax: ---update=1"},
      // -timeout takes a positive whole number of seconds.
      {{"-timeout", "0"}, 2, R"(invalid value "0" for flag -timeout: not a positive whole number)"},
      {{"-timeout=-5"}, 2, R"(invalid value "-5" for flag -timeout: not a positive whole number)"},
      {{"-timeout=+5"}, 2, R"(invalid value "+5" for flag -timeout: not a positive whole number)"},
      {{"-timeout", "1.5"}, 2, R"(invalid value "1.5" for flag -timeout: not a positive whole number)"},
      {{"-timeout", "ten"}, 2, R"(invalid value "ten" for flag -timeout: not a positive whole number)"},
      {{"-timeout="}, 2, R"(invalid value "" for flag -timeout: not a positive whole number)"},
      {{"-timeout", "99999999999999999999"}, 2,
       R"(invalid value "99999999999999999999" for flag -timeout: not a positive whole number)"},
      {{"-timeout"}, 2, "flag needs an argument: -timeout"},
      // -run takes a regular expression that compiles.
      {{"-run", "("}, 2, R"(invalid value "(" for flag -run: )" + kUnmatchedParenthesis},
      {{"-run=[a-"}, 2, R"(invalid value "[a-" for flag -run: )" + kUnmatchedBracket},
      {{"-run=(a)\\99999999999999999999"}, 2,
       R"(invalid value "(a)\\99999999999999999999" for flag -run: A repetition count or back-reference )"
       "number in the regular expression is too large."},
      {{"-run"}, 2, "flag needs an argument: -run"},
      {{"-junit"}, 2, "flag needs an argument: -junit"},
      {{"-ignore", "a..b"}, 2, R"(invalid value "a..b" for flag -ignore: the path "a..b" has an empty segment)"},
      {{"-ignore", "a,"}, 2,
       R"(invalid value "a," for flag -ignore: a comma leaves an empty path (at an end, or two in a row))"},
      {{"-accept", "("}, 2, R"(invalid value "(" for flag -accept: )" + kUnmatchedParenthesis},
      {{"-accept"}, 2, "flag needs an argument: -accept"},
      {{"-accept", "x", "-update"}, 2, "-accept cannot be combined with -update"},
      {{"-test-golden", "-accept="}, 2, "-accept cannot be combined with -test-golden"},
      {{"-html"}, 2, "flag needs an argument: -html"},
      {{"-correlate", "nonce"}, 2, R"(invalid value "nonce" for flag -correlate: not REQUEST_PATH=RESPONSE_PATH (no =))"},
      {{"-correlate", "=id"}, 2, R"(invalid value "=id" for flag -correlate: the path "" is empty)"},
      {{"-correlate", "a..b=id"}, 2,
       R"(invalid value "a..b=id" for flag -correlate: the path "a..b" has an empty segment)"},
      {{"-correlate", "ids.*=id"}, 2,
       R"(invalid value "ids.*=id" for flag -correlate: the path "ids.*" names more than one value (a *))"},
      {{"-settle", "0"}, 2, R"(invalid value "0" for flag -settle: not a positive whole number)"},
      {{"-max-ms", "0"}, 2, R"(invalid value "0" for flag -max-ms: not a positive whole number)"},
      {{"-max-ms", "1.5"}, 2, R"(invalid value "1.5" for flag -max-ms: not a positive whole number)"},
      {{"-max-ms"}, 2, "flag needs an argument: -max-ms"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(describe(c.args));
    const ParseOutcome outcome = parseOptions(kProgram, c.args);
    EXPECT_EQ(outcome.action, ParseOutcome::Action::kExit);
    EXPECT_EQ(outcome.exitStatus, c.status);
    // For help the text is the usage alone. For an error it is the message, a line break and the
    // usage, so {"-x"} gives "flag provided but not defined: -x" and then kUsage.
    EXPECT_EQ(outcome.errorText, c.message.empty() ? kUsage : c.message + "\n" + kUsage);
  }
}

// parseCommandLineOrExit over a real argv.
class CommandLineTest : public ::testing::Test {
 protected:
  // Builds an argv the way a C program receives it: writable strings and a null pointer after the
  // last. The words are stored first, because the pointers lead into their buffers and would
  // dangle if words_ changed afterwards. The result stays valid until the next call or the end of
  // the fixture.
  char** argv(std::vector<std::string> words) {
    words_ = std::move(words);
    pointers_.clear();
    for (auto& w : words_) pointers_.push_back(w.data());
    pointers_.push_back(nullptr);
    return pointers_.data();
  }
  // Counts the words without the closing null pointer, as main's argc does. It is right only after
  // argv(), so the tests call argv() in a statement of its own: the order in which the arguments
  // of one call are evaluated is not fixed.
  int argc() const { return static_cast<int>(words_.size()); }

 private:
  // Owns the characters that pointers_ refers to.
  std::vector<std::string> words_;
  // One entry longer than words_ once argv() has run, for the null pointer at the end.
  std::vector<char*> pointers_;
};

// Here "-update" stands in the place of the program path, so it must leave update false, while the
// words after it are parsed as usual.
TEST_F(CommandLineTest, ReturnsTheValuesAndSkipsTheProgramPath) {
  // The first word is the program path, even when it looks like an option.
  char** args = argv({"-update", "-bg", "-ws", "1"});
  const Options options = parseCommandLineOrExit(argc(), args);
  EXPECT_FALSE(options.update);
  EXPECT_TRUE(options.bgMode);
  EXPECT_EQ(options.wsPort, "1");
}

TEST_F(CommandLineTest, ArgumentsAfterTheOptionsAreWarnedAboutWithTheDateTimePrefix) {
  char** args = argv({"prog", "-update", "false", "-bg"});
  // The capture must begin before parsing, because the warning is written during the call, and it
  // ends when the text is fetched.
  testing::internal::CaptureStderr();
  // Ignored arguments are no error: the call returns instead of ending the process, with update on
  // and the unread -bg still off.
  const Options options = parseCommandLineOrExit(argc(), args);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(options.update);
  EXPECT_FALSE(options.bgMode);
  // ElementsAre with a single element also demands that the warning is the only line written.
  EXPECT_THAT(testsupport::stripTimestamps(err),
              testing::ElementsAre("Warning: testar takes no arguments after its options; ignored: false -bg "
                                   "(a boolean option is switched off with =, as in -update=false)"));
}

// The "--" is dropped and nothing follows it, so there is nothing to warn about and standard error
// has to stay completely empty.
TEST_F(CommandLineTest, NoArgumentsAfterTheOptionsNoWord) {
  char** args = argv({"prog", "-update", "-bg", "--"});
  testing::internal::CaptureStderr();
  (void)parseCommandLineOrExit(argc(), args);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST_F(CommandLineTest, HelpWritesTheUsageAndExitsWithZero) {
  char** args = argv({"prog", "-help"});
  // The statement runs in a child process, so its exit does not end the test program. The
  // expression is searched for in the child's standard error; "^" ties it to the beginning, so
  // nothing may come before the usage, and the rest of the text is left to the usage tests.
  EXPECT_EXIT(parseCommandLineOrExit(argc(), args), ::testing::ExitedWithCode(0),
              "^Usage of prog:\n  -accept string\n");
}

// The order matters here: the error line comes first and the usage follows directly, now under the
// name "prog" taken from the first word of argv.
TEST_F(CommandLineTest, AnErrorWritesItsLineAndTheUsageAndExitsWithTwo) {
  char** args = argv({"prog", "-x"});
  EXPECT_EXIT(parseCommandLineOrExit(argc(), args), ::testing::ExitedWithCode(2),
              "^flag provided but not defined: -x\nUsage of prog:\n  -accept string\n");
}

}  // namespace
}  // namespace config
