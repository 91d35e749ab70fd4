/*
 * Applies the parsed address options to the settings, with an explicit port winning over localhost
 * and no change when neither is given.
 */
#include "config/options.h"
#include "config/settings.h"
#include "logging/line_logger.h"

namespace config {

void selectAddress(const Options& options) {
  if (!options.wsPort.empty()) {
    SetServerPort(options.wsPort);
    logging::printLine("Usando porta WebSocket customizada: " + options.wsPort);
  } else if (options.useLocalhost) {
    // The port is empty in this branch, as the first one takes any other.
    SetLocalhost(true, options.wsPort);
    logging::printLine("Usando localhost ao invés do domínio");
  }
}

}  // namespace config
