#include "signer/readiness_wait.h"

#include <thread>

#include "connection/signer_connection.h"
#include "logging/fatal.h"
#include "logging/line_logger.h"

namespace signer {
namespace {

constexpr int kAttempts = 30;
constexpr std::chrono::milliseconds kPause{1000};
/// How long one attempt may take before it counts as failed, so that a silent
/// endpoint cannot stretch the wait far beyond its 30 attempts.
constexpr std::chrono::seconds kAttemptLimit{5};

}  // namespace

common::Status waitUntilReady(const std::string& serverURL, int attempts, std::chrono::milliseconds pause,
                              const ReadinessProbe& probe, const Pause& sleep) {
  const Pause pauseFor = sleep ? sleep : [](std::chrono::milliseconds d) { std::this_thread::sleep_for(d); };
  logging::printLine("Aguardando inicialização do servidor...");

  // An address that cannot be parsed fails every attempt the same way.
  common::Result<connection::Address> address = connection::parseAddress(serverURL);
  if (!address.ok()) return common::Error{address.message()};

  std::string lastError;
  for (int attempt = 1; attempt <= attempts; ++attempt) {
    common::Status probed = probe(serverURL);
    if (probed.ok()) {
      logging::printLine("Servidor está pronto para conexões!");
      pauseFor(pause);
      return common::Status::Ok();
    }
    lastError = probed.message();
    pauseFor(pause);
  }
  return common::Error{"Divoverod did not start in time (30s). Last error: " + lastError};
}

void waitForDivoverod(const std::string& serverURL) {
  common::Status ready = waitUntilReady(serverURL, kAttempts, kPause, [](const std::string& url) {
    return connection::probe(url, kAttemptLimit);
  });
  if (!ready.ok()) logging::fatal(ready.message());
}

}  // namespace signer
