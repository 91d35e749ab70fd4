// The verdict of one test, as a value. The exchange decides it; the run's
// reporting turns it into the synthetic (and console) line, the list of
// failed tests and the JUnit report.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>

namespace requests {

struct Evidence;

struct Verdict {
  /// What the verdict is, each with its synthetic line.
  enum class Kind {
    kSuccess,           ///< "ID: %s, Status: Success, Command: %s"
    kExpectedFailure,   ///< "ID: %s, Status: Success (Expected Failure[: %s]), Command: %s"
    kGoldenUpdated,     ///< "ID: %s, Golden file updated: %s"
    kFailure,           ///< "ID: %s, Status: Failure, Command: %s[, Error: %v]"
    kShouldHaveFailed,  ///< "ID: %s, Status: Failure (Should have failed[: %s]), Command: %s"
    kTimeout,           ///< "ID: %s, Status: Timeout, Command: %s"
    kCancelled,         ///< "ID: %s, Status: Cancelled, Command: %s"
    kGoldenNotFound,    ///< "ID: %s, Golden file not found: %s"
    kGoldenDiffers,     ///< "ID: %s, Status: Failure, Command: %s"
  };

  Kind kind = Kind::kFailure;
  std::string id;                    ///< The test's id.
  std::string command;               ///< The request's command ("" when it has none).
  std::string description;           ///< Expected-failure kinds: the test's description.
  std::optional<std::string> error;  ///< kFailure judged on an `error` key: its rendering.
  std::string goldenFileName;        ///< Golden kinds: the golden file's name.
  std::string reason;  ///< Failed: what went wrong, in a few words (may hold line breaks).
  std::string detail;  ///< Failed: the whole story, as the detailed log tells it.
  std::chrono::duration<double> elapsed{};  ///< From the start of the exchange to the verdict.
  int unaskedMessages = 0;  ///< Messages nobody asked for, discarded before this test's request.
  /// Failed, when the run keeps evidence (see evidence.h); else null.
  std::shared_ptr<const Evidence> evidence;

  bool passed() const {
    return kind == Kind::kSuccess || kind == Kind::kExpectedFailure || kind == Kind::kGoldenUpdated;
  }
};

/// The kind's name as reports show it: "Success", "Expected failure",
/// "Golden file updated", "Failure", "Should have failed", "Timeout",
/// "Cancelled", "Golden file not found", "Golden file differs".
const char* kindName(Verdict::Kind kind);

}  // namespace requests
