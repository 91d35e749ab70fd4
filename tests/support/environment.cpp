/*
 * Remembers a variable's old state on construction and puts it back on destruction, so nested
 * scopes for one variable must end in reverse order.
 */
#include "support/environment.h"

namespace testsupport {

// The old value is looked up through name_, since the parameter has been moved from by then.
ScopedEnvironmentVariable::ScopedEnvironmentVariable(std::string name, const std::optional<std::string>& value)
    : name_(std::move(name)), saved_(environmentVariable(name_)) {
  if (value) {
    setEnvironmentVariable(name_, *value);
  } else {
    unsetEnvironmentVariable(name_);
  }
}

ScopedEnvironmentVariable::~ScopedEnvironmentVariable() {
  if (saved_) {
    setEnvironmentVariable(name_, *saved_);
  } else {
    unsetEnvironmentVariable(name_);
  }
}

}  // namespace testsupport
