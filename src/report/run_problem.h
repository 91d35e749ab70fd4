// What makes a run fail beside the verdicts of its tests: a set-up failure,
// an interruption before the tests, messages that no request asked for, more
// answers than requests, a test answered again after its verdict. Each is a
// value; runProblemText alone turns it into every text that shows it (the
// console line after the totals, the failed case of the JUnit report, the
// entry of the HTML page), so that they cannot tell different stories.
#pragma once

#include <string>

namespace report {

/// Says why a run has no test: "the run was interrupted before its tests started".
inline constexpr const char* kInterruptedBeforeTestsReason = "the run was interrupted before its tests started";

struct RunProblem {
  enum class Kind {
    kInterruptedBeforeTests,   ///< The run was interrupted before its tests started.
    kSetUpFailure,             ///< A fatal error ended the run (`detail`: its message).
    kUnaskedMessages,          ///< The signer sent messages that no request asked for.
    kMoreAnswersThanRequests,  ///< A message came after the last answer (`testId`: the first unproven test, if any).
    kAnsweredAgain,            ///< `testId` was answered again while `duringId` ran, or after the last
                               ///< answer when it is empty (`answers` in all).
  };
  Kind kind = Kind::kSetUpFailure;
  std::string testId;
  std::string duringId;
  std::string detail;
  std::string logName;  ///< The detailed log, where the whole story is.
  int answers = 0;
};

struct RunProblemText {
  /// The console line after the totals; "" when the problem has none (a
  /// set-up failure has said so already, an interrupted run shows none).
  std::string line;
  /// The test the problem is about, when it is about one: then the line is
  /// an entry of the list of failed tests ("  ID: reason") rather than a
  /// line of its own.
  std::string testId;
  std::string reason;  ///< In a few words (oneLine shows it).
  std::string type;    ///< Its kind's name, as the JUnit report's failure type.
};

/// The texts of `problem`.
RunProblemText runProblemText(const RunProblem& problem);

}  // namespace report
