// Every text that shows a verdict, made from the verdict's fields in one
// place, so that the synthetic line, the list of failed tests and the JUnit
// report cannot tell different stories.
#pragma once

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
  /// not found", "Golden file differs", "More than one answer", "Signature not verified".
  std::string type;
  /// Failed: the whole story, as the detailed log tells it; "" when passed.
  std::string story;
};

/// The texts of `verdict`.
VerdictText verdictText(const requests::Verdict& verdict);

/// verdictText(verdict).line.
std::string syntheticLine(const requests::Verdict& verdict);

}  // namespace report
