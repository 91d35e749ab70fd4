// The stand-in signer for tests: certificates and a running server process.
//
// The certificates are made once per test process, by scripts/make-test-certs,
// in a temporary directory removed at exit. A StandinSigner runs the
// standin-signer binary on a free loopback port for the length of a test.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace testsupport {

/// A PEM certificate and its key, as paths the stand-in signer opens.
struct CertificatePair {
  std::string cert;
  std::string key;
};

/// The test certificate authority's certificate (ca.pem).
std::string caFile();
/// Signed by the test CA for 127.0.0.1, localhost and signer.localhost.
CertificatePair serverCertificate();
/// Signed by the test CA for another host only (elsewhere.invalid).
CertificatePair mismatchCertificate();
/// Self-signed for 127.0.0.1 and localhost; nothing trusts it.
CertificatePair untrustedCertificate();
/// Signed by the test CA for 127.0.0.1 and localhost; expired in 2021.
CertificatePair expiredCertificate();
/// Signed by a second CA (storeCaFile()) for 127.0.0.1 and localhost, for the
/// tests that put that CA in the Windows certificate store.
CertificatePair storeServerCertificate();
/// The second CA's certificate (store-ca.pem).
std::string storeCaFile();

/// The folder of every certificate and key that scripts/make-test-certs
/// makes, as this test program sees it (the stand-in signer's --signing-dir
/// is hostPath() of it).
std::string certificateFolder();

/// Makes this process trust the test CA alone: SSL_CERT_FILE names caFile().
/// Child processes inherit it.
void trustTestCa();

/// A running standin-signer, killed when this goes out of scope.
class StandinSigner {
 public:
  /// Starts it on a free port with `certificate` and `extraArgs`, and waits
  /// (a few seconds at most) until it listens. A failure to start fails the
  /// test; port() is then 0.
  explicit StandinSigner(CertificatePair certificate = serverCertificate(),
                         std::vector<std::string> extraArgs = {});
  ~StandinSigner();
  StandinSigner(const StandinSigner&) = delete;
  StandinSigner& operator=(const StandinSigner&) = delete;

  int port() const { return port_; }
  /// "wss://127.0.0.1:PORT/signer/".
  std::string url() const;
  /// The stand-in's event log (see tools/standin_signer/event_log.h).
  const std::string& logPath() const { return logPath_; }
  std::vector<std::string> logLines() const;
  /// Waits until the event log holds `line` exactly; false after `limit`.
  bool waitForLogLine(const std::string& line,
                      std::chrono::milliseconds limit = std::chrono::seconds(10)) const;
  /// What it wrote to its standard output and error output so far (on
  /// Windows its error output goes to the test's own).
  std::string standardOutput() const;
  std::string errorOutput() const;
  /// Stops it at once (SIGKILL; on Windows the end of its input makes it
  /// exit) and waits until it is gone; its connections drop without a close
  /// frame.
  void kill();

 private:
  /// Starts the binary with `args`; false (and the test failed) when it cannot run.
  bool start(const std::vector<std::string>& args);
  /// Whether the process has ended (the test failed when it ended at start).
  bool endedAtStart();

  TempDir dir_;
  std::string logPath_;
  std::intptr_t process_ = -1;  ///< The process id on POSIX; on Windows the handle of its input.
  int port_ = 0;
};

}  // namespace testsupport
