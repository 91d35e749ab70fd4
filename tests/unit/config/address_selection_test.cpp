#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/options.h"
#include "config/settings.h"

namespace config {
namespace {

// The address selection happens as the run's settings are built.
class AddressSelectionTest : public ::testing::Test {
 protected:
  /// Builds the settings and returns what that printed on the standard output.
  std::string select(const Options& options) {
    ::testing::internal::CaptureStdout();
    // The capture has to be running before this call, because the notice about the port or
    // localhost is printed while the settings are built.
    settings_ = buildRunSettings(options);
    return ::testing::internal::GetCapturedStdout();
  }

  // Holds the result of the latest select(); each call overwrites it.
  RunSettings settings_;
};

// The port is not checked as a number: "abc" goes into the URL as it stands. With an empty port
// both hosts get 65166.
TEST_F(AddressSelectionTest, Outcomes) {
  const struct {
    std::string label;
    std::string wsPort;
    bool useLocalhost;
    std::string url;
    std::string printed;
  } cases[] = {
      {"default -ws", "65156", true, "wss://127.0.0.1:65156/signer/",
       "Usando porta WebSocket customizada: 65156\n"},
      {"-ws given, -localhost=false ignored", "44444", false, "wss://127.0.0.1:44444/signer/",
       "Usando porta WebSocket customizada: 44444\n"},
      {"-ws 65166 is still a custom port", "65166", true, "wss://127.0.0.1:65166/signer/",
       "Usando porta WebSocket customizada: 65166\n"},
      {"-ws not a number", "abc", true, "wss://127.0.0.1:abc/signer/",
       "Usando porta WebSocket customizada: abc\n"},
      {"-ws= picks the loopback default", "", true, "wss://127.0.0.1:65166/signer/",
       "Usando localhost ao invés do domínio\n"},
      {"-ws= -localhost=false keeps the domain", "", false, "wss://signer.localhost:65166/signer/", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    Options options;
    options.wsPort = c.wsPort;
    options.useLocalhost = c.useLocalhost;
    EXPECT_EQ(select(options), c.printed);
    EXPECT_EQ(settings_.ServerURL, c.url);
  }
}

// The default -ws is not empty, so a run without options never reaches the
// -localhost branch.
TEST_F(AddressSelectionTest, RunWithoutOptionsUsesTheDefaultPort) {
  const Options options = parseOptions("testar", {}).options;
  EXPECT_EQ(select(options), "Usando porta WebSocket customizada: 65156\n");
  EXPECT_EQ(settings_.ServerURL, "wss://127.0.0.1:65156/signer/");
}

// When -test-golden and -update are both given, updating wins over comparing.
TEST_F(AddressSelectionTest, TheRestOfTheSettingsComeFromTheOptions) {
  const struct {
    std::vector<std::string> args;
    GoldenMode mode;
    long long timeout;
  } cases[] = {
      {{}, GoldenMode::kOff, 600},
      {{"-update"}, GoldenMode::kUpdate, 600},
      {{"-test-golden"}, GoldenMode::kCompare, 600},
      {{"-test-golden", "-update"}, GoldenMode::kUpdate, 600},
      {{"-timeout", "7"}, GoldenMode::kOff, 7},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    select(parseOptions("testar", c.args).options);
    EXPECT_EQ(settings_.goldenMode, c.mode);
    EXPECT_EQ(settings_.testTimeout.count(), c.timeout);
    EXPECT_EQ(settings_.goldenFilesDir, "golden_files");
    EXPECT_EQ(settings_.signedFilesDir, "arquivos-assinados");
  }
}

TEST_F(AddressSelectionTest, EverythingTheRunReadsOfTheOptionsIsInTheSettings) {
  select(parseOptions("testar", {"-t", "cat.json", "-run", "^A", "-bg", "-ws", "4321", "-suffix", "S",
                                 "-test-config", "cfg.json", "-junit", "r.xml"})
             .options);
  EXPECT_EQ(settings_.catalogueFile, "cat.json");
  EXPECT_EQ(settings_.runFilter, "^A");
  EXPECT_TRUE(settings_.startSigner);
  EXPECT_EQ(settings_.signerPort, "4321");
  EXPECT_EQ(settings_.logSuffix, "S");
  EXPECT_EQ(settings_.testConfigFile, "cfg.json");
  EXPECT_EQ(settings_.junitFile, "r.xml");

  // A second build with no options shows that nothing of the first is carried over: startSigner is
  // false again and the filter is empty.
  select(parseOptions("testar", {}).options);
  EXPECT_EQ(settings_.catalogueFile, "arquivos-de-teste/nao-interativas.json");
  EXPECT_FALSE(settings_.startSigner);
  EXPECT_EQ(settings_.runFilter, "");
  EXPECT_EQ(settings_.junitFile, "");
}

}  // namespace
}  // namespace config
