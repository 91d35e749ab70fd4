/*
 * Turns each kind of run problem into its console line, test id, reason and type name, building
 * the line from the same reason string so that the two agree. An empty line makes
 * VerdictTally::failureLines print nothing for the problem, and a filled testId makes it list the
 * problem among the failed tests.
 */
#include "report/run_problem.h"

namespace report {

RunProblemText runProblemText(const RunProblem& p) {
  using Kind = RunProblem::Kind;
  const std::string see = "; see " + p.logName;
  switch (p.kind) {
    case Kind::kInterruptedBeforeTests:
      return {"", "", kInterruptedBeforeTestsReason, "Interrupted"};
    case Kind::kSetUpFailure:
      return {"", "", p.detail, "Set-up failure"};
    case Kind::kUnaskedMessages: {
      const std::string reason = "the signer sent messages that no request asked for" + see;
      return {"Run failed: " + reason, "", reason, "Messages nobody asked for"};
    }
    case Kind::kMoreAnswersThanRequests: {
      std::string reason = "the signer sent more answers than it was asked for";
      // With testId "T7" the reason gains "; pairing was not proven from test T7 on", ahead of the
      // pointer to the log.
      if (!p.testId.empty()) reason += "; pairing was not proven from test " + p.testId + " on";
      reason += see;
      return {"Run failed: " + reason, "", reason, "More answers than requests"};
    }
    case Kind::kAnsweredAgain: {
      const std::string reason = "the signer answered with " + std::to_string(p.answers) + " messages, not one (" +
                                 (p.duringId.empty() ? std::string("the last after the run's last answer")
                                                     : "the last while " + p.duringId + " ran") +
                                 ")";
      return {"  " + p.testId + ": " + reason, p.testId, reason, "More than one answer"};
    }
  }
  // Reached only if kind holds none of the enumerators above; the texts are then all empty.
  return {};
}

}  // namespace report
