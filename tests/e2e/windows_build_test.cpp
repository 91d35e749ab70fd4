// The Windows build against this one: testar.exe under Wine and this build's
// testar run the demo's three runs on the demo catalogue, each against a
// stand-in signer of its own, and must leave the same things behind.
#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "e2e/run_fixture.h"
#include "support/testar_command.h"

namespace {

namespace fs = std::filesystem;

/// What the demo's runs leave in a working directory.
struct DemoOutputs {
  std::vector<std::string> console;            ///< Standard output of the runs, dates removed.
  std::vector<int> exitStatuses;
  std::map<std::string, std::string> files;    ///< Every file left, by path relative to the directory.
  std::vector<std::string> requests;           ///< What the stand-in signer received.
};

/// Runs the demo's runs (plain, -update, -test-golden) with `run` in `dir`.
template <typename Run>
DemoOutputs runDemo(const fs::path& dir, const testsupport::StandinSigner& signer, Run&& run) {
  const std::string catalogue = std::string(TESTAR_SOURCE_DIR) + "/examples/catalogue.json";
  const std::string port = std::to_string(signer.port());
  DemoOutputs outputs;
  for (const std::vector<std::string>& extra :
       {std::vector<std::string>{}, {"-update", "-suffix", "golden"}, {"-test-golden", "-suffix", "golden"}}) {
    std::vector<std::string> args = {"-t", catalogue, "-ws", port};
    args.insert(args.end(), extra.begin(), extra.end());
    testsupport::RunOptions options;
    options.workingDirectory = dir.string();
    options.extraEnvironment = {"SSL_CERT_FILE=" + testsupport::caFile()};
    const testsupport::ProcessOutcome outcome = run(args, options);
    outputs.exitStatuses.push_back(outcome.exitStatus);
    // Each build has a signer of its own, on a port of its own.
    for (std::string line : testsupport::stripTimestamps(outcome.out)) {
      for (std::size_t at = line.find(port); at != std::string::npos; at = line.find(port, at)) {
        line.replace(at, port.size(), "PORT");
      }
      outputs.console.push_back(line);
    }
  }
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    if (!entry.is_regular_file()) continue;
    outputs.files[entry.path().lexically_relative(dir).generic_string()] = testsupport::readTextFile(entry.path());
  }
  for (const std::string& line : signer.logLines()) {
    if (line.rfind("request", 0) == 0) outputs.requests.push_back(line);
  }
  return outputs;
}

/// The log file `text` with its date-time prefixes removed; in the lines that
/// name a signed file, the path with '/' between its elements (each build
/// writes paths with its platform's separator).
std::string comparable(const std::string& text) {
  std::string out;
  for (std::string line : testsupport::stripTimestamps(text)) {
    if (line.find("Saved signed file: ") != std::string::npos) std::replace(line.begin(), line.end(), '\\', '/');
    out += line + "\n";
  }
  return out;
}

TEST(WindowsBuildTest, DemoRunsLeaveTheSameLogsSignedFilesAndGoldenFilesAsThisBuild) {
  if (!testsupport::testarUnderWine()) {
    GTEST_SKIP() << "compares testar.exe under Wine with this build; runs when TESTAR_COMMAND names it "
                    "(scripts/test --windows)";
  }
  testsupport::TempDir linuxDir, windowsDir;
  testsupport::StandinSigner linuxSigner, windowsSigner;
  ASSERT_NE(linuxSigner.port(), 0);
  ASSERT_NE(windowsSigner.port(), 0);
  const DemoOutputs linux = runDemo(linuxDir.path(), linuxSigner, [](auto& args, auto& options) {
    return testsupport::runProcess(TESTAR_BINARY, args, options);
  });
  const DemoOutputs windows = runDemo(windowsDir.path(), windowsSigner, [](auto& args, auto& options) {
    return testsupport::runTestar(args, options);
  });

  // The demo's catalogue expects its cancellation and its error: each run passes.
  EXPECT_EQ(windows.exitStatuses, (std::vector<int>{0, 0, 0}));
  EXPECT_EQ(windows.exitStatuses, linux.exitStatuses);
  EXPECT_EQ(windows.console, linux.console);
  EXPECT_EQ(windows.requests, linux.requests);

  std::vector<std::string> linuxNames, windowsNames;
  for (const auto& [name, content] : linux.files) linuxNames.push_back(name);
  for (const auto& [name, content] : windows.files) windowsNames.push_back(name);
  ASSERT_EQ(windowsNames, linuxNames);
  EXPECT_EQ(linuxNames.size(), 14u);  // 2 x 2 logs, 5 signed files, 5 golden files (not the cancelled test's)
  for (const auto& [name, content] : linux.files) {
    SCOPED_TRACE(name);
    const std::string& other = windows.files.at(name);
    const bool log = name.size() > 4 && name.substr(name.size() - 4) == ".log";
    if (log) {
      EXPECT_EQ(comparable(other), comparable(content));
    } else {
      EXPECT_EQ(other, content) << "not byte for byte";
    }
  }
}

}  // namespace
