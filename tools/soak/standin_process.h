// The stand-in signer for a soak run: throw-away certificates made by
// scripts/make-test-certs, and build/standin-signer listening on a free
// loopback port until this is destroyed.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "common/result.h"

namespace soak {

/// Where the programs the soak test runs are.
struct Programs {
  std::string testar;
  std::string standin;
  std::string makeTestCerts;
};

class StandinProcess {
 public:
  /// Makes certificates in `directory`/certs and starts the stand-in with
  /// `extraArgs` (its options, such as "--workers"); waits (10 seconds at
  /// most) until it listens.
  static common::Result<std::unique_ptr<StandinProcess>> start(
      const Programs& programs, const std::filesystem::path& directory,
      const std::vector<std::string>& extraArgs = {});
  ~StandinProcess();
  StandinProcess(const StandinProcess&) = delete;
  StandinProcess& operator=(const StandinProcess&) = delete;

  int port() const { return port_; }
  /// The address the harness prints for it: "wss://127.0.0.1:PORT/signer/".
  std::string url() const;
  /// The certificate authority the harness must trust (for SSL_CERT_FILE).
  const std::string& caFile() const { return caFile_; }
  /// Whether it is still running (once it is not, it has been reaped).
  bool running();

 private:
  StandinProcess(pid_t pid, int port, std::string caFile)
      : pid_(pid), port_(port), caFile_(std::move(caFile)) {}
  pid_t pid_;  ///< -1 once reaped
  int port_;
  std::string caFile_;
};

}  // namespace soak
