// The failed checks of a soak run, by name, each with its first few details.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace soak {

class Findings {
 public:
  /// Records one failure of `check`; only the first few details of a check are kept.
  void fail(const std::string& check, const std::string& detail);

  bool ok() const { return checks_.empty(); }
  /// Whether `check` failed.
  bool failed(const std::string& check) const;
  /// The names of the failed checks, in the order they first failed.
  std::vector<std::string> failedChecks() const;
  /// One block per failed check: "FAILED: check (n times)" and its details.
  std::string report() const;

 private:
  struct Check {
    std::string name;
    std::uint64_t failures = 0;
    std::vector<std::string> details;
  };
  std::vector<Check> checks_;
};

}  // namespace soak
