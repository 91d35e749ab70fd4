#include "support/signer_fixture.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <thread>

#include <gtest/gtest.h>

#include "support/subprocess.h"

namespace testsupport {
namespace {

/// The directory of the certificates, made on first use.
const std::filesystem::path& certificateDir() {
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

CertificatePair pair(const std::string& name) {
  return {(certificateDir() / (name + ".pem")).string(),
          (certificateDir() / (name + ".key")).string()};
}

}  // namespace

std::string caFile() { return (certificateDir() / "ca.pem").string(); }
CertificatePair serverCertificate() { return pair("server"); }
CertificatePair mismatchCertificate() { return pair("mismatch"); }
CertificatePair untrustedCertificate() { return pair("untrusted"); }

void trustTestCa() {
  setenv("SSL_CERT_FILE", caFile().c_str(), 1);
  unsetenv("SSL_CERT_DIR");
}

StandinSigner::StandinSigner(CertificatePair certificate, std::vector<std::string> extraArgs)
    : logPath_(dir_.file("standin.log")) {
  std::string portFile = dir_.file("port");
  std::vector<std::string> args{STANDIN_BINARY, "--cert", certificate.cert, "--key",
                                certificate.key, "--port", "0", "--port-file", portFile,
                                "--log", logPath_};
  args.insert(args.end(), extraArgs.begin(), extraArgs.end());
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::string outPath = dir_.file("stdout");
  std::string errPath = dir_.file("stderr");

  pid_ = fork();
  if (pid_ == 0) {
    int in = open("/dev/null", O_RDONLY);
    int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || err < 0) _exit(126);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    execv(argv[0], argv.data());
    _exit(127);
  }
  if (pid_ < 0) {
    ADD_FAILURE() << "cannot start the stand-in signer";
    return;
  }

  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < deadline) {
    std::string text = readTextFile(portFile);
    if (!text.empty()) {
      port_ = std::stoi(text);
      return;
    }
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      ADD_FAILURE() << "the stand-in signer ended at start: " << errorOutput();
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ADD_FAILURE() << "the stand-in signer did not listen within 10 s: " << errorOutput();
  kill();
}

StandinSigner::~StandinSigner() { kill(); }

std::string StandinSigner::url() const {
  return "wss://127.0.0.1:" + std::to_string(port_) + "/signer/";
}

std::vector<std::string> StandinSigner::logLines() const {
  return splitLines(readTextFile(logPath_));
}

bool StandinSigner::waitForLogLine(const std::string& line,
                                   std::chrono::milliseconds limit) const {
  auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    std::vector<std::string> lines = logLines();
    if (std::find(lines.begin(), lines.end(), line) != lines.end()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

std::string StandinSigner::standardOutput() const { return readTextFile(dir_.file("stdout")); }

std::string StandinSigner::errorOutput() const { return readTextFile(dir_.file("stderr")); }

void StandinSigner::kill() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGKILL);
  int status = 0;
  waitpid(pid_, &status, 0);
  pid_ = -1;
}

}  // namespace testsupport
