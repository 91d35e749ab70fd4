/*
 * Runs a signer process for a test and observes it through files in its own temporary directory:
 * the port file, the event log and the two output files. The constructor starts the process and
 * polls until the port file has text; the log functions read the file afresh at each call.
 * Starting, checking for an early end and killing are left to the platform's own source file.
 */
#include "support/signer_fixture.h"

#include <algorithm>
#include <thread>

#include <gtest/gtest.h>

#include "support/certificate_files.h"
#include "support/environment.h"
#include "support/host_paths.h"
#include "support/subprocess.h"

namespace testsupport {
namespace {

CertificatePair pair(const std::string& name) {
  return {certificateFile(name + ".pem"), certificateFile(name + ".key")};
}

}  // namespace

// The CA files are read by the tests and the harness under test, the pairs
// by the stand-in signer, a program of the build machine.
std::string caFile() { return localPath(certificateFile("ca.pem")); }
std::string storeCaFile() { return localPath(certificateFile("store-ca.pem")); }
CertificatePair serverCertificate() { return pair("server"); }
CertificatePair mismatchCertificate() { return pair("mismatch"); }
CertificatePair untrustedCertificate() { return pair("untrusted"); }
CertificatePair expiredCertificate() { return pair("expired"); }
CertificatePair storeServerCertificate() { return pair("store-server"); }

void trustTestCa() {
  setEnvironmentVariable("SSL_CERT_FILE", caFile());
  // OpenSSL also looks for CAs in the directory this variable names, so an inherited value could
  // add others to the test CA.
  unsetEnvironmentVariable("SSL_CERT_DIR");
}

// dir_ is declared before logPath_, so the directory exists when this initializer asks it for a
// path.
StandinSigner::StandinSigner(CertificatePair certificate, std::vector<std::string> extraArgs)
    : logPath_(dir_.file("standin.log")) {
  const std::string portFile = dir_.file("port");
  // With port 0 the system picks a free port, and the port file brings its number back.
  std::vector<std::string> args{"--cert", certificate.cert, "--key", certificate.key, "--port", "0",
                                "--port-file", hostPath(portFile), "--log", hostPath(logPath_)};
  args.insert(args.end(), extraArgs.begin(), extraArgs.end());
  if (!start(args)) return;

  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < deadline) {
    std::string text = readTextFile(portFile);
    if (!text.empty()) {
      port_ = std::stoi(text);
      return;
    }
    // Ends the wait early when the process has died, instead of using up the 10 seconds.
    if (endedAtStart()) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ADD_FAILURE() << "the stand-in signer did not listen within 10 s: " << errorOutput();
  // port_ is still 0 here, which tells callers that no signer is available.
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
    // The deadline is tested after the log is read, so even a limit of zero checks it once.
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

std::string StandinSigner::standardOutput() const { return readTextFile(dir_.file("stdout")); }

std::string StandinSigner::errorOutput() const { return readTextFile(dir_.file("stderr")); }

}  // namespace testsupport
