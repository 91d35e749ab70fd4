/*
 * Groups failures by check name: fail() adds an entry at a check's first failure and counts later
 * ones in it, so an entry's mere presence means failure and insertion order is report order.
 */
#include "findings.h"

#include <algorithm>

namespace soak {
namespace {

constexpr std::size_t kDetailsKept = 5;

}  // namespace

void Findings::fail(const std::string& check, const std::string& detail) {
  auto it =
      std::find_if(checks_.begin(), checks_.end(), [&](const Check& c) { return c.name == check; });
  // Uses the iterator insert() returns, since growing the vector invalidates the old one.
  if (it == checks_.end()) it = checks_.insert(checks_.end(), Check{check, 0, {}});
  ++it->failures;
  if (it->details.size() < kDetailsKept) it->details.push_back(detail);
}

bool Findings::failed(const std::string& check) const {
  return std::any_of(checks_.begin(), checks_.end(),
                     [&](const Check& c) { return c.name == check; });
}

std::vector<std::string> Findings::failedChecks() const {
  std::vector<std::string> names;
  for (const Check& c : checks_) names.push_back(c.name);
  return names;
}

std::string Findings::report() const {
  std::string out;
  for (const Check& c : checks_) {
    out += "FAILED: " + c.name;
    if (c.failures > 1) out += " (" + std::to_string(c.failures) + " times)";
    out += "\n";
    for (const std::string& detail : c.details) out += "  " + detail + "\n";
    // Seven failures print "(7 times)", five details, then this ellipsis; exactly five print none.
    if (c.failures > c.details.size()) out += "  ...\n";
  }
  return out;
}

}  // namespace soak
