#include "config/settings.h"

#include "config/options.h"
#include "logging/line_logger.h"

namespace config {

const std::string kDomainAddress = std::string("wss://") + kDomainHost + ":65166/signer/";
const std::string kLoopbackDefaultAddress = "wss://127.0.0.1:65166/signer/";

void SetServerPort(RunSettings& settings, const std::string& port) {
  settings.ServerURL = "wss://127.0.0.1:" + port + "/signer/";
}

void SetLocalhost(RunSettings& settings, bool useLocalhost, const std::string& port) {
  if (!useLocalhost) return;
  if (port.empty()) {
    settings.ServerURL = kLoopbackDefaultAddress;
  } else {
    SetServerPort(settings, port);
  }
}

RunSettings buildRunSettings(const Options& options) {
  RunSettings settings;
  if (!options.wsPort.empty()) {
    SetServerPort(settings, options.wsPort);
    logging::printLine("Usando porta WebSocket customizada: " + options.wsPort);
  } else if (options.useLocalhost) {
    SetLocalhost(settings, true, options.wsPort);
    logging::printLine("Usando localhost ao invés do domínio");
  }
  settings.testTimeout = std::chrono::seconds(options.timeoutSeconds);
  settings.goldenMode = options.update       ? GoldenMode::kUpdate
                        : options.testGolden ? GoldenMode::kCompare
                                             : GoldenMode::kOff;
  settings.keepEvidence = !options.htmlFile.empty();
  return settings;
}

}  // namespace config
