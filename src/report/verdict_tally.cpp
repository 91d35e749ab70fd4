/*
 * Gathers the verdicts and the run-wide problems, then derives from them the log lines, warnings,
 * counts, failure list and JUnit cases. VerdictTally::add handles one verdict at a time: it warns,
 * counts, logs and finally keeps it, while addProblem takes problems found elsewhere. The reading
 * methods use that shared state, so their results are final only once both have been called for
 * the last time. The tally's JUnit suite leaves problems out; problemCase makes a case from one of
 * them.
 */
#include "report/verdict_tally.h"

#include <utility>

namespace report {

// Both loggers are held by reference and must outlive the tally.
VerdictTally::VerdictTally(logging::LineLogger& synthetic, logging::LineLogger& errors, std::string detailedLogName,
                     bool keepAll)
    : synthetic_(synthetic), errors_(errors), detailedLogName_(std::move(detailedLogName)), keepAll_(keepAll) {}

void VerdictTally::add(requests::Verdict verdict) {
  // Either count raises this warning, but only unaskedMessages makes a run problem further down.
  // The flag may therefore be set while no such problem exists, which is why that step asks
  // hasProblem instead of the flag.
  if (verdict.unaskedMessages + verdict.surplusMessages > 0 && !warnedAboutUnasked_) {
    warnedAboutUnasked_ = true;
    errors_.log("Warning: the signer sent messages that no request asked for; see " + detailedLogName_);
  }
  if (verdict.withoutBarrier && !warnedAboutPings_) {
    warnedAboutPings_ = true;
    errors_.log(
        "Warning: the signer does not answer WebSocket pings; a second answer to a request is found only when it "
        "arrives before the next request");
  }
  if (verdict.pairing == requests::Pairing::kUnprovenPingsAhead && !warnedAboutPingsAhead_) {
    // Besides keeping the warning to one, this flag chooses the cause that pairingNotice gives.
    warnedAboutPingsAhead_ = true;
    errors_.log(
        "Warning: the signer answers pings before it answers requests; no ping can prove which request an answer "
        "belongs to: name a value the signer echoes in its answers with -correlate REQUEST_PATH=RESPONSE_PATH, or "
        "give late answers time with -settle MS");
  }
  if (verdict.pairing != requests::Pairing::kNoAnswer) ++answered_;
  if (verdict.pairingUnproven()) {
    // The count is tested before it is incremented, so only the first unproven verdict leaves its
    // id.
    if (unproven_++ == 0) firstUnproven_ = verdict.id;
  }
  if (verdict.unaskedMessages > 0 && !hasProblem(RunProblem::Kind::kUnaskedMessages)) {
    RunProblem unasked;
    unasked.kind = RunProblem::Kind::kUnaskedMessages;
    unasked.logName = detailedLogName_;
    problems_.push_back(std::move(unasked));
  }
  synthetic_.log(syntheticLine(verdict));
  ++total_;
  if (verdict.passed()) ++passed_;
  unwrittenSignedFiles_ += verdict.unwrittenSignedFiles;
  // Everything above reads the verdict, so it is moved from only here.
  if (keepAll_ || !verdict.passed()) kept_.push_back(std::move(verdict));
}

void VerdictTally::addProblem(RunProblem problem) {
  if (problem.kind == RunProblem::Kind::kAnsweredAgain) {
    for (RunProblem& earlier : problems_) {
      if (earlier.kind == problem.kind && earlier.testId == problem.testId) {
        // Two reports of 2 answers each for one test make 2 + (2 - 1) = 3.
        earlier.answers += problem.answers - 1;  // the first answer is counted once
        // The later report wins, because the text made from it says during which test the last
        // answer came.
        earlier.duringId = std::move(problem.duringId);
        return;
      }
    }
  }
  // A problem that names no log gets the tally's own, so that the texts pointing to a log have a
  // name to show.
  if (problem.logName.empty()) problem.logName = detailedLogName_;
  problems_.push_back(std::move(problem));
}

std::string VerdictTally::pairingNotice() const {
  if (unproven_ == 0) return "";
  // One cause is given for the whole run: a single verdict with pings ahead selects the first
  // wording for all the unproven tests counted.
  return "Pairing not proven for " + std::to_string(unproven_) + " of " + std::to_string(answered_) +
         " answered tests: " +
         (warnedAboutPingsAhead_ ? "the signer answers pings before it answers requests"
                                 : "no pong of the signer marked the end of their answers") +
         " (-correlate or -settle make it provable)";
}

bool VerdictTally::hasProblem(RunProblem::Kind kind) const {
  for (const RunProblem& problem : problems_) {
    if (problem.kind == kind) return true;
  }
  return false;
}

JUnitSuite VerdictTally::junitSuite(std::string timestamp, double seconds) const {
  JUnitSuite suite;
  suite.timestamp = std::move(timestamp);
  suite.seconds = seconds;
  // The same count goes out twice, as a property for tools and as a sentence in the suite's error
  // output; a run with every pairing proven has neither.
  if (unproven_ > 0) {
    suite.properties.push_back({"testar.pairing.unproven", std::to_string(unproven_)});
    suite.errorOutput = pairingNotice();
  }
  suite.cases.reserve(kept_.size());
  for (const requests::Verdict& verdict : kept_) {
    JUnitCase test;
    test.name = verdict.id;
    test.classname = verdict.command;
    test.seconds = verdict.elapsed.count();
    test.failed = !verdict.passed();
    if (test.failed) {
      VerdictText text = verdictText(verdict);
      test.message = oneLine(text.reason);
      test.type = std::move(text.type);
      // The story is moved only when it is the whole body; otherwise it is joined after the
      // description, giving "Description: D", a line break and the story.
      test.body = text.description.empty() ? std::move(text.story)
                                           : "Description: " + text.description + "\n" + text.story;
    } else if (verdict.kind == requests::Verdict::Kind::kExpectedFailure) {
      test.output = "expected failure";
    } else if (verdict.kind == requests::Verdict::Kind::kExpectedCancellation) {
      test.output = "expected cancellation";
    }
    suite.cases.push_back(std::move(test));
  }
  return suite;
}

std::vector<std::string> VerdictTally::failureLines() const {
  std::vector<std::string> lines;
  for (const requests::Verdict& verdict : kept_) {
    if (verdict.passed()) continue;
    if (lines.empty()) lines.push_back("Falhas:");
    const VerdictText text = verdictText(verdict);
    lines.push_back("  " + verdict.id + ": " + oneLine(text.reason));
    if (!text.description.empty()) lines.push_back("    " + oneLine(text.description));
  }
  // Run-wide lines wait here because problems_ is in order of discovery: one of them may come
  // before a problem that belongs in the list of tests, and must still be printed after that list.
  std::vector<std::string> runLines;
  for (const RunProblem& problem : problems_) {
    const RunProblemText text = runProblemText(problem);
    // Set-up failures and interruptions have an empty line and are left out of this list.
    if (text.line.empty()) continue;
    if (text.testId.empty()) {
      runLines.push_back(text.line);
      continue;
    }
    // Needed when no verdict failed but a test that had passed was answered again: the list has no
    // heading yet.
    if (lines.empty()) lines.push_back("Falhas:");
    lines.push_back("  " + text.testId + ": " + oneLine(text.reason));
  }
  lines.insert(lines.end(), runLines.begin(), runLines.end());
  return lines;
}

JUnitCase problemCase(const std::string& suiteName, const RunProblem& problem) {
  const RunProblemText text = runProblemText(problem);
  JUnitCase run;
  run.name = suiteName;
  run.failed = true;
  run.type = text.type;
  // A problem tied to a test puts the id first, as in "T7: the signer answered with 3
  // messages...", since the case itself bears the suite's name.
  run.message = oneLine(text.testId.empty() ? text.reason : text.testId + ": " + text.reason);
  // The message is escaped and cut to oneLine's limit, so the body carries a fatal error's text in
  // full.
  if (problem.kind == RunProblem::Kind::kSetUpFailure) run.body = text.reason;
  return run;
}

}  // namespace report
