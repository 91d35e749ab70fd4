/*
 * Turns the parsed options into the one settings value a run reads. The signer's address is
 * settled first: a port option decides it, failing that the localhost flag, and with neither the
 * default domain address stays. The remaining fields are then copied, converted to durations or
 * compiled from their text.
 */
#include "config/settings.h"

#include <utility>

#include "config/options.h"
#include "config/response_paths.h"
#include "logging/line_logger.h"

namespace config {

// Initialized at run time and copied by each new RunSettings, so no static object in another
// source file should build a RunSettings: the order between files is not defined.
const std::string kDomainAddress = std::string("wss://") + kDomainHost + ":65166/signer/";
const std::string kLoopbackDefaultAddress = "wss://127.0.0.1:65166/signer/";

void SetServerPort(RunSettings& settings, const std::string& port) {
  settings.ServerURL = "wss://127.0.0.1:" + port + "/signer/";
}

void SetLocalhost(RunSettings& settings, bool useLocalhost, const std::string& port) {
  if (!useLocalhost) return;
  // An empty port must not reach SetServerPort: the address would keep a bare ':', which
  // parseAddress reads as port 443.
  if (port.empty()) {
    settings.ServerURL = kLoopbackDefaultAddress;
  } else {
    SetServerPort(settings, port);
  }
}

RunSettings buildRunSettings(const Options& options) {
  RunSettings settings;
  // Tested before the localhost flag, so with both given the port wins and only its line is
  // printed.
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
  settings.catalogueFile = options.testFile;
  settings.runFilter = options.runFilter;
  settings.startSigner = options.bgMode;
  settings.signerPort = options.wsPort;
  settings.logSuffix = options.suffix;
  settings.testConfigFile = options.testConfigFlag;
  settings.junitFile = options.junitFile;
  settings.htmlFile = options.htmlFile;
  // The option parser has refused a list that does not compile.
  common::Result<ResponsePaths> ignored = compileResponsePathList(options.ignorePaths);
  // On failure the list stays empty.
  if (ignored.ok()) settings.ignorePaths = std::move(ignored).value();
  // Derived from the report file name alone: without an HTML report nothing is kept.
  settings.keepEvidence = !settings.htmlFile.empty();
  if (!options.correlate.empty()) {
    common::Result<Correlation> correlation = compileCorrelation(options.correlate);
    if (correlation.ok()) settings.correlation = std::move(correlation).value();
  }
  settings.settle = std::chrono::milliseconds(options.settleMs);
  settings.verify = options.verify;
  settings.signingCaFile = options.signingCa;
  settings.maxMs = std::chrono::milliseconds(options.maxMs);
  return settings;
}

}  // namespace config
