// A test once judged: its verdict, and what the HTML report shows of it when
// it failed. The exchange returns both; the verdict is never changed after.
#pragma once

#include <memory>

#include "requests/evidence.h"
#include "requests/verdict.h"

namespace requests {

struct JudgedTest {
  Verdict verdict;
  /// A failed test of a run that keeps evidence (settings.keepEvidence);
  /// else null.
  std::shared_ptr<const Evidence> evidence;
};

}  // namespace requests
