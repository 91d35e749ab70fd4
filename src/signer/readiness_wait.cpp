#include "signer/readiness_wait.h"

#include <thread>

#include "connection/signer_connection.h"
#include "connection/trust_hint.h"
#include "logging/fatal.h"
#include "logging/line_logger.h"
#include "platform/interrupts.h"
#include "platform/process.h"

namespace signer {
namespace {

constexpr int kAttempts = 30;
constexpr std::chrono::milliseconds kPause{1000};
/// How long one attempt may take before it counts as failed, so that a silent
/// endpoint cannot stretch the wait far beyond its 30 attempts.
constexpr std::chrono::seconds kAttemptLimit{5};

}  // namespace

common::Status waitUntilReady(const std::string& serverURL, int attempts, std::chrono::milliseconds pause,
                              const ReadinessProbe& probe, const Pause& sleep, const EndCheck& ended) {
  const Pause pauseFor = sleep ? sleep : [](std::chrono::milliseconds d) { std::this_thread::sleep_for(d); };
  logging::printLine("Aguardando inicialização do servidor...");

  // An address that cannot be parsed fails every attempt the same way.
  common::Result<connection::Address> address = connection::parseAddress(serverURL);
  if (!address.ok()) return common::Error{address.message()};

  // A signer that has ended will never answer, and one that answers after
  // ours ended is another program on the same port.
  auto checkEnded = [&]() -> std::optional<common::Error> {
    if (!ended) return std::nullopt;
    std::optional<std::string> message = ended();
    if (!message) return std::nullopt;
    return common::Error{*message};
  };
  std::string lastError;
  for (int attempt = 1; attempt <= attempts; ++attempt) {
    common::Status probed = probe(serverURL);
    if (probed.ok()) {
      logging::printLine("Servidor está pronto para conexões!");
      pauseFor(pause);
      if (auto gone = checkEnded()) return *gone;
      return common::Status::Ok();
    }
    // A certificate that does not verify came from a signer that is up:
    // waiting longer cannot make it trusted.
    if (probed.kind() == common::ErrorKind::kUntrusted) {
      return common::Error{"Divoverod answered, but its certificate is not trusted: " + probed.message() +
                           connection::kUntrustedHint};
    }
    lastError = probed.message();
    if (auto gone = checkEnded()) return *gone;
    pauseFor(pause);
    if (auto gone = checkEnded()) return *gone;
  }
  return common::Error{"Divoverod did not start in time (30s). Last error: " + lastError};
}

std::optional<std::string> signerEnded(SignerProcess& signer) {
  std::optional<std::string> how = platform::processEnded(signer.process);
  if (!how) return std::nullopt;
  platform::stopOnInterrupt(nullptr, nullptr);  // its id may be another process's now
  const std::string where = signer.logFile ? signer.logName : "the console output above";
  return "Divoverod exited before it was ready (" + *how + "); its output is in " + where;
}

void waitForDivoverod(const std::string& serverURL, SignerProcess& signer) {
  common::Status ready = waitUntilReady(
      serverURL, kAttempts, kPause,
      [](const std::string& url) { return connection::probe(url, kAttemptLimit); }, {},
      [&signer] { return signerEnded(signer); });
  if (!ready.ok()) logging::fatal(ready.message());
}

}  // namespace signer
