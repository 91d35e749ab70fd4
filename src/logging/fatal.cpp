#include "logging/fatal.h"

#include <cstdlib>
#include <utility>

#include "logging/line_logger.h"

namespace logging {
namespace {

std::function<void(std::string_view)>& fatalCleanup() {
  static std::function<void(std::string_view)> cleanup;
  return cleanup;
}

}  // namespace

void setFatalCleanup(std::function<void(std::string_view)> cleanup) { fatalCleanup() = std::move(cleanup); }

void fatal(std::string_view message) {
  errorLogger().log(message);
  // Taken out before it runs, so that a cleanup that itself fails fatally
  // does not run again.
  std::function<void(std::string_view)> cleanup = std::exchange(fatalCleanup(), nullptr);
  if (cleanup) cleanup(message);
  std::exit(1);
}

}  // namespace logging
