// Running the real testar binary against the stand-in signer over TLS, in a
// fresh working directory, and reading back what the run left.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/signer_fixture.h"
#include "support/subprocess.h"
#include "support/temp_dir.h"

namespace e2e {

/// A catalogue entry whose request asks the stand-in for exactly `reply`.
std::string scriptedEntry(const std::string& id, const std::string& reply,
                          const std::string& extraFields = "");

/// A catalogue entry whose request (of `command`, type "text") carries the
/// stand-in script `script`: the members of its "standin" object.
std::string scriptEntry(const std::string& id, const std::string& script, const std::string& command = "sign");

// Where the harness under test speaks its platform's words (the causes come
// from the platform's network and file layers), these give what each build says.

/// The cause for a connection nothing accepted ("connection refused").
std::string refusedCause();
/// The cause for a peer that accepts TCP and never answers TLS, within `limit`.
std::string silentPeerCause(const std::string& limit);
/// The cause for a write to a full disk.
std::string diskFullCause();
/// The stand-in's log line for the opening handshake of a connection to
/// 127.0.0.1:`port`.
std::string handshakeLogLine(const std::string& port);

/// The JSON string literal holding `text`.
std::string jsonString(const std::string& text);

/// The lines of a run's standard output `out`, with the synthetic lines'
/// date-time prefixes removed.
std::vector<std::string> consoleLines(const std::string& out);
/// The one line of the run's error output, its date-time prefix removed (the
/// test fails when there is not exactly one).
std::string fatalLine(const testsupport::ProcessOutcome& outcome);
/// The console lines after the summary's closing separator, up to the final
/// "Testes concluídos" line: the failure list and what follows it.
std::vector<std::string> failureBlock(const std::vector<std::string>& console);

class RunTest : public testing::Test {
 protected:
  void SetUp() override;

  /// Replaces the stand-in with one started with `signerArgs` (see
  /// tools/standin_signer/main.cpp).
  void restartSigner(std::vector<std::string> signerArgs);
  /// Writes `catalogue` to cat.json and runs testar -t cat.json -ws PORT `args`.
  testsupport::ProcessOutcome runCatalogue(const std::string& catalogue,
                                           std::vector<std::string> args = {});
  /// Runs testar with exactly `args` in the working directory.
  testsupport::ProcessOutcome runTestar(const std::vector<std::string>& args);
  /// How runTestar runs a program: in the working directory, with
  /// environment_, for 120 seconds at most.
  testsupport::RunOptions runOptions() const;

  /// Lines of a file in the working directory, date-time prefix removed.
  std::vector<std::string> logLines(const std::string& name) const;
  std::vector<std::string> synthetic() const { return logLines("synthetic.log"); }
  std::vector<std::string> detailed() const { return logLines("detailed.log"); }
  std::string file(const std::string& relative) const;
  bool exists(const std::string& relative) const;
  std::string portText() const { return std::to_string(signer_->port()); }

  /// e2e::consoleLines of the run's standard output.
  static std::vector<std::string> consoleLines(const testsupport::ProcessOutcome& outcome) {
    return e2e::consoleLines(outcome.out);
  }

  testsupport::TempDir dir_;
  std::unique_ptr<testsupport::StandinSigner> signer_;
  std::vector<std::string> environment_;
};

/// The summary block a run prints after its tests.
std::vector<std::string> summary(int total, int passed, int failed,
                                 const std::string& detailed = "detailed.log",
                                 const std::string& synthetic = "synthetic.log");
/// The same with the list of failed tests: each "  ID: reason" line.
std::vector<std::string> summary(int total, int passed, int failed, const std::vector<std::string>& failures,
                                 const std::string& detailed = "detailed.log",
                                 const std::string& synthetic = "synthetic.log");

}  // namespace e2e
