/*
 * Reads and changes the process environment through the C library, which child processes then
 * inherit.
 */
#include <stdlib.h>

#include "support/environment.h"

namespace testsupport {

std::optional<std::string> environmentVariable(const std::string& name) {
  const char* value = ::getenv(name.c_str());
  // Null means unset; a variable set to nothing gives an empty string instead.
  if (value == nullptr) return std::nullopt;
  // Copied, because a later setenv may invalidate the pointer.
  return std::string(value);
}

void setEnvironmentVariable(const std::string& name, const std::string& value) {
  ::setenv(name.c_str(), value.c_str(), 1);
}

void unsetEnvironmentVariable(const std::string& name) { ::unsetenv(name.c_str()); }

}  // namespace testsupport
