// Every text that shows a verdict, made from the verdict's fields in one
// place, so that the synthetic line, the list of failed tests and the JUnit
// report cannot tell different stories.
#pragma once

#include <chrono>
#include <string>

#include "requests/verdict.h"

namespace report {

struct VerdictText {
  /// The synthetic (and console) line, e.g. "ID: T1, Status: Success, Command: sign";
  /// the signer's error text in it escaped (see line_text.h).
  std::string line;
  /// Failed: what went wrong, in a few words, as given (oneLine shows it); "" when passed.
  std::string reason;
  /// The kind's name: "Success", "Expected failure", "Golden file updated",
  /// "Failure", "Should have failed", "Timeout", "Cancelled", "Golden file
  /// not found", "Golden file differs", "More than one answer", "Signature
  /// not verified", "Expected cancellation", "Expectation not met", "Too slow".
  std::string type;
  /// Failed: the whole story, as the detailed log tells it; "" when passed.
  std::string story;
  /// Failed: the test's description, shown with the reason; "" when it has
  /// none or when the reason already says it.
  std::string description;
};

/// The texts of `verdict`.
VerdictText verdictText(const requests::Verdict& verdict);

/// One unmet expectation as reasons word it: "PATH: expected X, came Y".
std::string unmetText(const requests::UnmetExpectation& unmet);

/// A duration in whole milliseconds, rounded up, with a comma between
/// thousands: "1,234 ms".
std::string millisecondsText(std::chrono::duration<double> duration);

/// verdictText(verdict).line.
std::string syntheticLine(const requests::Verdict& verdict);

}  // namespace report
