#include "e2e/background_fixture.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <stop_token>
#include <thread>

#include "support/ports.h"
#include "support/testar_command.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;
using testsupport::shellQuoted;

/// Runs `onExpiry` on its own thread unless destroyed within `limit`.
class Watchdog {
 public:
  // The jthread's destructor requests a stop, which wakes the wait, so a run that ends in time
  // does not sit out the limit. The destructor also joins, so an onExpiry already running finishes
  // before the objects it refers to can go.
  Watchdog(std::chrono::seconds limit, std::function<void()> onExpiry)
      : thread_([this, limit, onExpiry = std::move(onExpiry)](std::stop_token stop) {
          std::unique_lock lock(mutex_);
          wake_.wait_for(lock, stop, limit, [&stop] { return stop.stop_requested(); });
          if (!stop.stop_requested()) onExpiry();
        }) {}

 private:
  std::mutex mutex_;
  std::condition_variable_any wake_;
  std::jthread thread_;  // last: starts after, and stops before, what it uses
};

/// The live processes whose working directory is `dir` (the fake java runs
/// in the signer directory, and so do the signers it leaves behind).
std::vector<long> processesIn(const fs::path& dir) {
  std::vector<long> pids;
  std::error_code ec;
  // The cwd links in /proc hold resolved paths, so the directory is resolved too before they are
  // compared. One that does not exist yields no processes.
  const fs::path wanted = fs::canonical(dir, ec);
  if (ec) return pids;
  for (const auto& entry : fs::directory_iterator("/proc", ec)) {
    const std::string name = entry.path().filename().string();
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::error_code ignored;
    // A process may end after it was listed, or its link may be unreadable. The path is then empty
    // and never equals the wanted one.
    if (fs::read_symlink(entry.path() / "cwd", ignored) == wanted && isAlive(std::stol(name))) {
      pids.push_back(std::stol(name));
    }
  }
  return pids;
}

/// The stand-in's event log in records/, where the fake java's signer writes it.
constexpr char kSignerEvents[] = "signer-events.log";

// Expects one decimal process number per line, as the script's echo writes them; stol throws on a
// line that starts with no number.
std::vector<long> pidsIn(const fs::path& file) {
  std::vector<long> pids;
  for (const std::string& line : testsupport::splitLines(testsupport::readTextFile(file))) {
    pids.push_back(std::stol(line));
  }
  return pids;
}

}  // namespace

// Builds the shell script that stands in for java. A lone -version argument is a probe: it is
// counted in java-probes and answered before the launch records are touched, so java-args appears
// only after a real launch. Other calls record themselves and then follow FAKE_JAVA_MODE. By
// default the script ends in exec, so the number recorded from $$ stays that of the signer; in
// orphan mode the signer is a child with a number of its own, kept in orphan-pids.
std::string fakeJavaScript(const fs::path& records, const testsupport::CertificatePair& certificate) {
  // These assignments stand directly in front of the command they apply to, hence the trailing
  // space.
  const std::string credentials = "STANDIN_CERT=" + shellQuoted(certificate.cert) +
                                  " STANDIN_KEY=" + shellQuoted(certificate.key) +
                                  " STANDIN_LOG=" + shellQuoted((records / kSignerEvents).string()) + " ";
  const std::string standin = shellQuoted(STANDIN_BINARY);
  // Arguments and directory are overwritten by each launch, but probes and process numbers are
  // appended: probes are counted by lines, and signers of earlier runs in the same test can still
  // be found and killed.
  return "#!/bin/sh\n"
         "records=" + shellQuoted(records.string()) + "\n"
         "if [ \"$#\" -eq 1 ] && [ \"$1\" = -version ]; then\n"
         "  echo probe >> \"$records/java-probes\"\n"
         "  if [ \"${FAKE_JAVA_VERSION_MODE:-}\" = hang ]; then exec sleep 100000; fi\n"
         "  version='openjdk version \"17.0.2\" 2022-01-18'\n"
         "  [ -n \"${FAKE_JAVA_VERSION+set}\" ] && version=$FAKE_JAVA_VERSION\n"
         "  if [ \"${FAKE_JAVA_VERSION_STREAM:-stderr}\" = stdout ]; then\n"
         "    printf '%s\\n' \"$version\"\n"
         "  else\n"
         "    printf '%s\\n' \"$version\" >&2\n"
         "  fi\n"
         "  exit \"${FAKE_JAVA_VERSION_STATUS:-0}\"\n"
         "fi\n"
         "printf '%s\\n' \"$@\" > \"$records/java-args\"\n"
         "pwd -P > \"$records/java-cwd\"\n"
         "echo $$ >> \"$records/java-pids\"\n"
         "case \"${FAKE_JAVA_MODE:-}\" in\n"
         "  silent) exec sleep 100000 ;;\n"
         "  exit) echo 'Error: Invalid or corrupt jarfile target/tarvel-signer.jar' >&2\n"
         "        exit \"${FAKE_JAVA_EXIT_STATUS:-1}\" ;;\n"
         "  orphan) " + credentials + standin + " \"$@\" &\n"
         "          echo $! >> \"$records/orphan-pids\"\n"
         "          sleep 0.5\n"
         "          exit 4 ;;\n"
         "esac\n"
         "if [ -n \"${FAKE_JAVA_DELAY:-}\" ]; then sleep \"$FAKE_JAVA_DELAY\"; fi\n"
         + credentials + "exec " + standin + " \"$@\"\n";
}

bool isAlive(long pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat;
  if (!std::getline(in, stat)) return false;
  const std::size_t nameEnd = stat.rfind(')');  // the command name may hold spaces
  if (nameEnd == std::string::npos || nameEnd + 2 >= stat.size()) return false;
  // In "42 (my prog) S 1" the last bracket is at 11 and the state letter at 13. A zombie (Z) still
  // has its entry in /proc but counts as ended.
  const char state = stat[nameEnd + 2];
  return state != 'Z' && state != 'X';
}

bool endsSoon(long pid) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (isAlive(pid)) {
    // The clock is read after the process was looked at, so one that ended during the last sleep
    // still counts as ended in time.
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

void BackgroundModeTest::SetUp() {
  harness_ = root_.path() / "harness";
  signerDir_ = root_.path() / "tarvel-signer";
  records_ = root_.path() / "records";
  fs::create_directories(harness_);
  fs::create_directories(records_);
  testsupport::writeTextFile(signerDir_ / "target" / "tarvel-signer.jar", "");
  testsupport::writeTextFile(harness_ / "cat.json", "[" + e2e::scriptedEntry("BG-1", "{}") + "]");
  port_ = std::to_string(testsupport::unusedLoopbackPort());
  environment_ = {"SSL_CERT_FILE=" + testsupport::caFile()};

  if (testsupport::testarUnderWine()) {
    const char* java = std::getenv("TESTAR_TEST_JAVA");
    ASSERT_NE(java, nullptr) << "TESTAR_TEST_JAVA names no java.exe (scripts/test --windows sets it)";
    fs::create_directories(root_.path() / "bin");
    fs::copy_file(java, root_.path() / "bin" / "java.exe");
    relayTarget_ = std::make_unique<testsupport::StandinSigner>();
    ASSERT_NE(relayTarget_->port(), 0);
    environment_.push_back("FAKE_JAVA_SIGNER_PORT=" + std::to_string(relayTarget_->port()));
    environment_.push_back("FAKE_JAVA_RECORDS=" + testsupport::testarAbsolutePath(records_.string()));
    searchJavaOnlyIn(root_.path() / "bin");
    return;
  }
  const fs::path java = root_.path() / "bin" / "java";
  testsupport::writeTextFile(java, fakeJavaScript(records_, testsupport::serverCertificate()));
  fs::permissions(java, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
  const char* path = std::getenv("PATH");
  // The fake java's directory comes first, to win over an installed java; the rest of PATH stays
  // because the script calls sleep by name.
  environment_.push_back("PATH=" + (root_.path() / "bin").string() + ":" + (path ? path : "/usr/bin:/bin"));
}

// Replaces the search path that SetUp made. Outside Wine PATH then holds this directory alone, so
// a program the script calls by name, such as sleep, is found only if it is there.
void BackgroundModeTest::searchJavaOnlyIn(const fs::path& dir) {
  if (testsupport::testarUnderWine()) {
    setEnvironment("WINEPATH=" + testsupport::testarAbsolutePath(dir.string()));
  } else {
    setEnvironment("PATH=" + dir.string());
  }
}

// Leaves a java that can be found but not started: under Wine a file whose content is no program,
// elsewhere a sound script without the execute permission.
void BackgroundModeTest::writeUnrunnableJava(const fs::path& dir) const {
  if (testsupport::testarUnderWine()) {
    testsupport::writeTextFile(dir / "java.exe", "not a program\n");
    return;
  }
  testsupport::writeTextFile(dir / "java", "#!/bin/sh\nexit 0\n");
  fs::permissions(dir / "java", fs::perms::owner_read | fs::perms::owner_write);
}

// Outside Wine this follows the last recorded process number. When java was never launched that
// number is -1, which has no entry in /proc, so the answer is true at once; a test that needs a
// signer to have run must check javaLaunched too.
bool BackgroundModeTest::signerEndsSoon() const {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  for (;;) {
    const bool gone = testsupport::testarUnderWine() ? processesIn(signerDir_).empty() : !isAlive(javaPid());
    if (gone) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

void BackgroundModeTest::killLeftoverSigners() const {
  if (testsupport::testarUnderWine()) {
    for (const long pid : processesIn(signerDir_)) ::kill(static_cast<pid_t>(pid), SIGKILL);
    return;
  }
  std::error_code ec;
  const fs::path signerDir = fs::canonical(signerDir_, ec);
  std::vector<long> pids = javaPids();
  for (long orphan : pidsIn(records_ / "orphan-pids")) pids.push_back(orphan);
  for (const long pid : pids) {
    if (!isAlive(pid)) continue;
    // The system may have given a recorded number to another process since. Only a process still
    // working in the signer directory is killed.
    const fs::path cwd = fs::read_symlink("/proc/" + std::to_string(pid) + "/cwd", ec);
    if (!ec && cwd == signerDir) ::kill(static_cast<pid_t>(pid), SIGKILL);
  }
}

testsupport::ProcessOutcome BackgroundModeTest::runTestar(const std::vector<std::string>& args,
                                                          int timeoutSeconds,
                                                          testsupport::RunOptions options) {
  // These three settings replace whatever the caller put in the options; the other options pass
  // through.
  options.workingDirectory = harness_.string();
  options.extraEnvironment = environment_;
  options.timeoutSeconds = timeoutSeconds;
  std::atomic<bool> expired = false;
  testsupport::ProcessOutcome outcome;
  {
    // The run's own timeout comes first. Five seconds later the watchdog kills the signers, since
    // one that still holds the run's output open would keep the call below from returning.
    Watchdog watchdog(std::chrono::seconds(timeoutSeconds + 5), [this, &expired] {
      expired = true;
      killLeftoverSigners();
    });
    outcome = testsupport::runTestar(args, options);
  }
  // The block above has joined the watchdog's thread, so the flag can no longer change.
  EXPECT_FALSE(expired) << "the run's output stayed open until its signer was killed";
  return outcome;
}

testsupport::ProcessOutcome BackgroundModeTest::runBackground(const std::vector<std::string>& args,
                                                              int timeoutSeconds,
                                                              testsupport::RunOptions options) {
  std::vector<std::string> all = {"-bg", "-ws", port_, "-t", "cat.json"};
  all.insert(all.end(), args.begin(), args.end());
  return runTestar(all, timeoutSeconds, std::move(options));
}

// The name is compared with its "=", so setting FAKE_JAVA_VERSION replaces an earlier value but
// leaves FAKE_JAVA_VERSION_MODE alone. REQUIRES: an "=" in the entry; without one the name is
// empty and matches every entry, which erases them all.
void BackgroundModeTest::setEnvironment(const std::string& entry) {
  const std::string name = entry.substr(0, entry.find('=') + 1);
  std::erase_if(environment_, [&](const std::string& e) { return e.compare(0, name.size(), name) == 0; });
  environment_.push_back(entry);
}

std::vector<std::string> BackgroundModeTest::javaArguments() const {
  return testsupport::splitLines(testsupport::readTextFile(records_ / "java-args"));
}

bool BackgroundModeTest::javaLaunched() const { return fs::exists(records_ / "java-args"); }

// Waits for the process number, which the script writes after java-args and java-cwd, so those two
// are complete once this returns true.
bool BackgroundModeTest::waitForJavaLaunch(std::chrono::milliseconds limit) const {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (javaPid() < 0) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

std::string BackgroundModeTest::javaWorkingDirectory() const {
  const auto lines = testsupport::splitLines(testsupport::readTextFile(records_ / "java-cwd"));
  if (lines.empty()) return "";
  if (!testsupport::testarUnderWine()) return lines[0];
  // "Z:\tmp\x" is /tmp/x: Wine's drive Z: is the root of this machine.
  std::string path = lines[0].rfind("Z:", 0) == 0 ? lines[0].substr(2) : lines[0];
  for (char& c : path) {
    if (c == '\\') c = '/';
  }
  return path;
}

std::vector<long> BackgroundModeTest::javaPids() const { return pidsIn(records_ / "java-pids"); }

// Launches append their numbers, so the last is the newest. The -1 for no launch is what
// waitForJavaLaunch polls on.
long BackgroundModeTest::javaPid() const {
  const std::vector<long> pids = javaPids();
  return pids.empty() ? -1 : pids.back();
}

int BackgroundModeTest::versionProbes() const {
  return static_cast<int>(testsupport::splitLines(testsupport::readTextFile(records_ / "java-probes")).size());
}

std::vector<std::string> BackgroundModeTest::signerEvents() const {
  if (relayTarget_) return relayTarget_->logLines();
  return testsupport::splitLines(testsupport::readTextFile(records_ / kSignerEvents));
}

// The log is read before the clock, so even a limit of zero looks once.
bool BackgroundModeTest::waitForSignerRequest(std::chrono::milliseconds limit) const {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    const std::vector<std::string> events = signerEvents();
    if (std::any_of(events.begin(), events.end(),
                    [](const std::string& event) { return event.rfind("request: ", 0) == 0; })) {
      return true;
    }
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

std::string BackgroundModeTest::harnessFile(const std::string& name) const {
  return testsupport::readTextFile(harness_ / name);
}

// Only the directory is resolved: canonical fails on a path that does not exist, and the named
// file may not be there yet.
std::string BackgroundModeTest::absoluteInHarness(const std::string& name) const {
  return testsupport::testarAbsolutePath((fs::canonical(harness_) / name).string());
}

}  // namespace e2e
