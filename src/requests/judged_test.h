// A test once judged: its verdict, what the HTML report shows of it when it
// failed, and what the run must know beyond the test: answers of earlier
// tests found while it ran, and when its own answer came. The exchange
// returns all of it; the verdict is never changed after.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "requests/evidence.h"
#include "requests/verdict.h"

namespace requests {

/// Answers that an earlier test's key marked as its own (-correlate).
struct LateAnswer {
  std::string testId;  ///< The test they answer.
  int count = 0;       ///< How many came.
};

/// When a test's answer came.
struct AnswerTime {
  bool answered = false;                       ///< An answer was read.
  std::chrono::steady_clock::time_point at{};  ///< When it had been read.
  std::chrono::duration<double> took{};        ///< From the request sent to the answer read.
  /// The pong of the ping behind the request came after the answer, from a
  /// signer never seen answering a ping first: nothing it sends later can
  /// belong to this test.
  bool inOrder = false;
};

struct JudgedTest {
  Verdict verdict;
  /// A failed test of a run that keeps evidence (settings.keepEvidence);
  /// else null.
  std::shared_ptr<const Evidence> evidence;
  std::vector<LateAnswer> lateAnswers;
  AnswerTime answer;
};

}  // namespace requests
