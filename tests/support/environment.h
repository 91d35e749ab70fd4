// The test process's environment, set so that child processes and the
// harness's code (which reads it through the platform) see the change.
#pragma once

#include <optional>
#include <string>

namespace testsupport {

/// The variable's value; nothing when it is unset.
std::optional<std::string> environmentVariable(const std::string& name);
/// Sets `name` to `value` (UTF-8).
void setEnvironmentVariable(const std::string& name, const std::string& value);
/// Removes `name`.
void unsetEnvironmentVariable(const std::string& name);

/// Sets (or, with nothing, removes) a variable for its own lifetime.
class ScopedEnvironmentVariable {
 public:
  ScopedEnvironmentVariable(std::string name, const std::optional<std::string>& value);
  ~ScopedEnvironmentVariable();
  ScopedEnvironmentVariable(const ScopedEnvironmentVariable&) = delete;
  ScopedEnvironmentVariable& operator=(const ScopedEnvironmentVariable&) = delete;

 private:
  std::string name_;
  std::optional<std::string> saved_;
};

}  // namespace testsupport
