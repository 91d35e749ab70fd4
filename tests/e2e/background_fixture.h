// Background mode end to end: the layout of a real installation in a
// temporary directory, and a fake java that stands in for the real one.
//
//   harness/                            testar's working directory
//   tarvel-signer/target/tarvel-signer.jar   (empty: only its presence counts)
//   bin/java                            a fake java, first on PATH
//   records/                            what the fake java saw, and the event
//                                       log of the stand-in it became
//
// The fake java answers "-version" with a chosen text and status, and for a
// launch records its arguments, working directory and process id, then becomes
// (exec) the stand-in signer, so the process testar starts is the one serving
// TLS on the "-Dws=" port, and the one testar must kill at the end.
//
// When the harness under test is testar.exe under Wine, bin/java.exe is the
// Windows java of the tests (tests/tools/java_relay_win32.cpp, named by
// TESTAR_TEST_JAVA): it records and behaves as the script does, and relays its
// port to a Linux stand-in signer that the fixture runs. Windows looks java up
// on its own search path, which Wine takes from WINEPATH.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "e2e/run_fixture.h"

namespace e2e {

inline const std::string kStopLine = "Encerrando Divoverod Tarvel em background...";
/// The verdict line of BG-1, the one test of the fixture's cat.json, when the
/// signer answers it.
inline const std::string kCatalogueVerdict = "ID: BG-1, Status: Success, Command: sign";

/// The fake java. Environment knobs: FAKE_JAVA_VERSION (the "-version" text),
/// FAKE_JAVA_VERSION_STATUS (its exit status), FAKE_JAVA_VERSION_STREAM
/// ("stdout" or stderr, the default), FAKE_JAVA_VERSION_MODE=hang (the probe
/// never ends), FAKE_JAVA_DELAY (seconds before the signer starts) and
/// FAKE_JAVA_MODE: "silent" (a signer that never listens), "exit" (complains
/// on its error output and exits with FAKE_JAVA_EXIT_STATUS, default 1) or
/// "orphan" (starts the stand-in as its own child, records the child's id in
/// records/orphan-pids, and exits with status 4 half a second later).
std::string fakeJavaScript(const std::filesystem::path& records,
                           const testsupport::CertificatePair& certificate);

/// True while `pid` is a live process (not missing, not a zombie).
bool isAlive(long pid);
/// Waits a little for `pid` to die (a kill is not instant); true once it has.
bool endsSoon(long pid);

class BackgroundModeTest : public testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override { killLeftoverSigners(); }

  /// Kills every signer the fake java recorded (and every orphan it left)
  /// that still runs in our signer directory.
  void killLeftoverSigners() const;
  /// Waits a little for every signer launched so far to be gone (a kill is not
  /// instant); true once they are. Under Wine: every process in our signer
  /// directory, since Windows process ids are not this machine's.
  bool signerEndsSoon() const;

  /// Makes `dir` the only directory where the harness looks for java.
  void searchJavaOnlyIn(const std::filesystem::path& dir);
  /// Puts in `dir` a java that the platform cannot run (not executable, or
  /// not a program).
  void writeUnrunnableJava(const std::filesystem::path& dir) const;

  /// Runs testar in harness/ with exactly `args`. A signer that writes to
  /// testar's console holds its pipes open after testar is gone (killed on
  /// timeout, or ended without stopping it), so the run is only over once that
  /// signer is killed too.
  testsupport::ProcessOutcome runTestar(const std::vector<std::string>& args, int timeoutSeconds = 60,
                                        testsupport::RunOptions options = {});
  /// Runs testar -bg -ws PORT -t cat.json followed by `args`.
  testsupport::ProcessOutcome runBackground(const std::vector<std::string>& args = {},
                                            int timeoutSeconds = 60,
                                            testsupport::RunOptions options = {});

  /// Sets "NAME=value" for the runs that follow, replacing an earlier NAME.
  void setEnvironment(const std::string& entry);

  /// The arguments of the launch, one per line as the fake java wrote them.
  std::vector<std::string> javaArguments() const;
  bool javaLaunched() const;
  /// Waits until the fake java has recorded a launch (under Wine that comes
  /// after testar.exe has gone on); false after `limit`.
  bool waitForJavaLaunch(std::chrono::milliseconds limit = std::chrono::seconds(30)) const;
  /// Under Wine, the Windows path the fake java saw, as a path of this machine.
  std::string javaWorkingDirectory() const;
  /// The process ids of every launch so far, in order.
  std::vector<long> javaPids() const;  // under Wine: Windows process ids
  /// The last launched signer's process id; -1 when none was launched.
  long javaPid() const;
  int versionProbes() const;
  /// The event log of the stand-in that serves as the signer (see
  /// tools/standin_signer/event_log.h): the one the fake java became, or under
  /// Wine the one its java relays to (that one for the whole test).
  std::vector<std::string> signerEvents() const;
  /// Waits until the signer has received a request, so that testar waits for
  /// its answer; false after `limit`.
  bool waitForSignerRequest(std::chrono::milliseconds limit = std::chrono::seconds(30)) const;

  std::string harnessFile(const std::string& name) const;
  /// harness/`name` made absolute the way the harness under test does it
  /// (symbolic links resolved; under Wine the Windows path).
  std::string absoluteInHarness(const std::string& name) const;
  std::string url() const { return "wss://127.0.0.1:" + port_ + "/signer/"; }

  testsupport::TempDir root_;
  std::filesystem::path harness_, signerDir_, records_;
  /// Under Wine, the Linux stand-in signer that the Windows java relays to.
  std::unique_ptr<testsupport::StandinSigner> relayTarget_;
  std::string port_;
  std::vector<std::string> environment_;
};

}  // namespace e2e
