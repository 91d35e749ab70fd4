/*
 * Starts the signer with fork and exec and collects it with waitpid. process_ holds the child's id
 * from a successful fork until the child has been reaped, and -1 otherwise, so no signal goes to
 * an id the system may have reused.
 */
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <memory>

#include <gtest/gtest.h>

#include "support/certificate_files.h"
#include "support/child_signals_posix.h"
#include "support/signer_fixture.h"
#include "support/subprocess.h"

namespace testsupport {
namespace {

/// The directory of the certificates, made on first use.
const std::filesystem::path& certificateDir() {
  // The static makes the script run once per process, on the first request for a certificate. A
  // failed run is kept as well: it is reported once, and later calls still return paths in that
  // directory.
  static const std::unique_ptr<TempDir> dir = [] {
    auto made = std::make_unique<TempDir>();
    ProcessOutcome outcome =
        runProcess(std::string(TESTAR_SOURCE_DIR) + "/scripts/make-test-certs",
                   {made->path().string()});
    if (outcome.exitStatus != 0) {
      ADD_FAILURE() << "scripts/make-test-certs failed: " << outcome.out << outcome.err;
    }
    return made;
  }();
  return dir->path();
}

}  // namespace

std::string certificateFile(const std::string& name) { return (certificateDir() / name).string(); }
std::string certificateFolder() { return certificateDir().string(); }

bool StandinSigner::start(const std::vector<std::string>& args) {
  std::vector<std::string> all{STANDIN_BINARY};
  all.insert(all.end(), args.begin(), args.end());
  // These pointers refer to the strings in `all`, which must stay unchanged until exec. The array
  // is built before the fork because the child should make only async-signal-safe calls.
  std::vector<char*> argv;
  for (auto& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::string outPath = dir_.file("stdout");
  std::string errPath = dir_.file("stderr");

  const pid_t pid = fork();
  if (pid == 0) {
    int in = open("/dev/null", O_RDONLY);
    int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || err < 0) _exit(126);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    giveSignalsTheirDefaults();
    execv(argv[0], argv.data());
    // A failed exec shows only as exit status 127 in the child; start() has returned true by then,
    // and endedAtStart() notices the end.
    _exit(127);
  }
  if (pid < 0) {
    ADD_FAILURE() << "cannot start the stand-in signer";
    return false;
  }
  process_ = pid;
  return true;
}

bool StandinSigner::endedAtStart() {
  int status = 0;
  // With WNOHANG waitpid returns 0 while the child runs, which counts as not ended.
  if (waitpid(static_cast<pid_t>(process_), &status, WNOHANG) != process_) return false;
  process_ = -1;
  ADD_FAILURE() << "the stand-in signer ended at start: " << errorOutput();
  return true;
}

void StandinSigner::kill() {
  if (process_ <= 0) return;
  ::kill(static_cast<pid_t>(process_), SIGKILL);
  int status = 0;
  // Blocks until the child is gone and reaps it, so no zombie remains.
  waitpid(static_cast<pid_t>(process_), &status, 0);
  process_ = -1;
}

}  // namespace testsupport
