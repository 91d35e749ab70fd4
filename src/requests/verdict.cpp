/*
 * Gives each kind of verdict the fixed text that reports show for it.
 */
#include "requests/verdict.h"

namespace requests {

const char* kindName(Verdict::Kind kind) {
  switch (kind) {
    case Verdict::Kind::kSuccess: return "Success";
    case Verdict::Kind::kExpectedFailure: return "Expected failure";
    case Verdict::Kind::kGoldenUpdated: return "Golden file updated";
    case Verdict::Kind::kFailure: return "Failure";
    case Verdict::Kind::kShouldHaveFailed: return "Should have failed";
    case Verdict::Kind::kTimeout: return "Timeout";
    case Verdict::Kind::kCancelled: return "Cancelled";
    case Verdict::Kind::kGoldenNotFound: return "Golden file not found";
    case Verdict::Kind::kGoldenDiffers: return "Golden file differs";
  }
  // The switch has no default label, so a value outside the enumerators lands here and reads as a
  // failure, not as a pass.
  return "Failure";
}

}  // namespace requests
