/*
 * Turns a verdict into its texts: the one-line status, the short reason, the name of the kind, the
 * full story and the description. verdictText starts from kindText, which picks the first four by
 * the verdict's kind, then adds the unmet expectations and the description when the verdict did
 * not pass. The small helpers word one detail each, so that a line, a reason and a story built
 * from the same helper agree. Error, signature and expectation details are escaped in the line,
 * while the reason and the story carry them raw.
 */
#include "report/verdict_text.h"

#include <cmath>
#include <string_view>
#include <vector>
#include <utility>

#include "golden/file_names.h"
#include "report/line_text.h"

namespace report {
namespace {

using Kind = requests::Verdict::Kind;

// The common frame of the lines. A detail that belongs to the status goes in through `status` and
// so stands before the command; failureLine and the signature case append theirs after it, as in
// "ID: T1, Status: Failure, Command: sign, Error: ...".
std::string statusLine(const requests::Verdict& verdict, std::string_view status) {
  std::string line = "ID: " + verdict.id + ", Status: ";
  line.append(status);
  line += ", Command: " + verdict.command;
  return line;
}

/// The status line of a failure with the text after "Error: " escaped.
std::string failureLine(const requests::Verdict& verdict, std::string_view error) {
  std::string line = statusLine(verdict, "Failure") + ", Error: ";
  appendEscaped(line, error);
  return line;
}

// With "Expected Failure" and the description "wrong PIN" this gives "Expected Failure: wrong
// PIN"; an empty description leaves no dangling colon.
std::string withDescription(std::string_view what, const std::string& description) {
  std::string text(what);
  if (!description.empty()) text += ": " + description;
  return text;
}

/// The unmet expectations of `v`: the first, and how many more.
std::string unmetReason(const requests::Verdict& v) {
  // front() below needs at least one element.
  if (v.unmetExpectations.empty()) return "";
  std::string reason = unmetText(v.unmetExpectations.front());
  // The first is already in the text, so three unmet expectations read as the first and " (and 2
  // more)".
  if (v.unmetExpectations.size() > 1) reason += " (and " + std::to_string(v.unmetExpectations.size() - 1) + " more)";
  return reason;
}

/// The story of `v`'s unmet expectations, one a line; "" when there is none.
std::string unmetStory(const requests::Verdict& v) {
  std::string story;
  if (v.unmetExpectations.empty()) return story;
  // Two unmet expectations give "The answer to message ID T1 did not meet 2 expectations:", then
  // one line for each, indented by two spaces.
  story = "The answer to message ID " + v.id + " did not meet " +
          (v.unmetExpectations.size() == 1 ? std::string("an expectation")
                                           : std::to_string(v.unmetExpectations.size()) + " expectations") +
          ":";
  for (const requests::UnmetExpectation& unmet : v.unmetExpectations) story += "\n  " + unmetText(unmet);
  return story;
}

/// `story`, then the unmet expectations of a verdict that failed otherwise.
std::string withUnmet(std::string story, const requests::Verdict& v) {
  const std::string unmet = unmetStory(v);
  if (unmet.empty()) return story;
  // An empty story must not leave a blank first line; kExpectationNotMet comes here with one, and
  // its unmet expectations become the whole story.
  return story.empty() ? unmet : story + "\n" + unmet;
}

// Both figures are rounded up, so an answer of 1000.2 ms against a limit of 1000 ms reads "took
// 1,001 ms, limit 1,000 ms" and not as two equal numbers. The limit is converted first, because
// millisecondsText counts in seconds.
std::string tooSlow(const requests::Verdict& v) {
  return "took " + millisecondsText(v.answerTook) + ", limit " +
         millisecondsText(std::chrono::duration<double>(v.maxMs));
}

// `messages` is the total, the first answer included. The line and the reason of
// kMoreThanOneAnswer share this wording.
std::string answeredTimes(int messages) {
  return "the signer answered with " + std::to_string(messages) + " messages, not one";
}

/// "FILE: the CHECK check failed: REASON".
std::string signatureFailureText(const requests::SignatureFailure& failure) {
  return failure.file + ": the " + failure.check + " check failed: " + failure.reason;
}

/// The first failed output, and how many more there are.
std::string signatureFailuresInShort(const std::vector<requests::SignatureFailure>& failures) {
  if (failures.empty()) return "";
  std::string text = signatureFailureText(failures.front());
  // Only the count of the rest is given here; signatureStory lists them all.
  if (failures.size() > 1) text += " (and " + std::to_string(failures.size() - 1) + " more)";
  return text;
}

/// Every failed output, one line each.
std::string signatureStory(const requests::Verdict& verdict) {
  std::string story = "Signed outputs of message ID " + verdict.id + " failed verification:";
  for (const requests::SignatureFailure& failure : verdict.signatureFailures) {
    story += "\n" + signatureFailureText(failure);
  }
  return story;
}

}  // namespace

// Declared in the header and so outside the unnamed namespace; unmetReason and unmetStory above
// both word an expectation through it.
std::string unmetText(const requests::UnmetExpectation& unmet) {
  return unmet.path + ": expected " + unmet.expected + ", came " + unmet.came;
}

std::string millisecondsText(std::chrono::duration<double> duration) {
  // duration.count() is in seconds: 1.2341 s becomes 1234.1 and is rounded up to 1235.
  const double milliseconds = std::ceil(duration.count() * 1000);
  // Zero, negative, NaN and infinite durations all show as "0 ms"; casting a NaN or an infinity to
  // an integer would be undefined.
  const std::string digits =
      std::to_string(milliseconds > 0 && std::isfinite(milliseconds) ? static_cast<long long>(milliseconds) : 0);
  std::string text;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // A comma goes in where the digits still to come make whole groups of three: in "1234" that is
    // at i = 1, with three left, which gives "1,234". The test i > 0 keeps "123" from becoming
    // ",123".
    if (i > 0 && (digits.size() - i) % 3 == 0) text += ',';
    text += digits[i];
  }
  return text + " ms";
}

namespace {

/// The texts of a verdict that its kind decides.
struct KindText {
  // kindText fills these four by position. They are all strings, so a changed order would still
  // compile and put the texts in the wrong places.
  std::string line;
  std::string reason;
  std::string type;
  std::string story;
};

/// The texts of `v` but the description.
KindText kindText(const requests::Verdict& v) {
  // Each kind: {line, reason, type, story}.
  switch (v.kind) {
    case Kind::kSuccess:
      return {statusLine(v, "Success"), "", "Success", ""};
    case Kind::kExpectedFailure:
      return {statusLine(v, "Success (" + withDescription("Expected Failure", v.description) + ")"), "",
              "Expected failure", ""};
    case Kind::kGoldenUpdated:
      // This line and that of kGoldenNotFound name a file in place of a status and a command, so
      // they do not go through statusLine.
      return {"ID: " + v.id + ", Golden file updated: " + golden::goldenFileName(v.id), "", "Golden file updated", ""};
    case Kind::kFailure:
      // A failure comes in two forms. With an error from the signer, the line carries it escaped,
      // and the reason and the story carry it raw. Without one, the line says just "Failure", and
      // the cause appears in the reason alone.
      if (v.error) {
        return {failureLine(v, *v.error), "Failure: error: " + *v.error, "Failure",
                "The signer answered with error: " + *v.error};
      }
      return {statusLine(v, "Failure"), "Failure: " + v.cause, "Failure", v.detail};
    case Kind::kRequestUnreadable:
      return {statusLine(v, "Failure"), "Request is not valid JSON: " + v.cause, "Failure", v.detail};
    case Kind::kShouldHaveFailed:
      // The description is part of both the line and the reason here, which is why verdictText
      // leaves its own description field empty for this kind.
      return {statusLine(v, "Failure (" + withDescription("Should have failed", v.description) + ")"),
              withDescription("Should have failed", v.description), "Should have failed",
              "The signer answered message ID " + v.id + " without an error, and the test expected one"};
    case Kind::kTimeout:
      return {statusLine(v, "Timeout"), "Timeout after " + std::to_string(v.timeLimit.count()) + " s", "Timeout",
              v.detail};
    case Kind::kCancelled:
      return {statusLine(v, "Cancelled"), "Cancelled", "Cancelled",
              "The signer answered message ID " + v.id + " with actionCanceled"};
    case Kind::kGoldenNotFound:
      return {"ID: " + v.id + ", Golden file not found: " + golden::goldenFileName(v.id),
              "Golden file not found: " + v.goldenPath, "Golden file not found", v.detail};
    case Kind::kGoldenDiffers:
      // The order of the tests matters: a response that could not be kept is reported first, then
      // a received file that a later test rewrites. The received file is named only when neither
      // holds, since otherwise it would not show this test's response.
      return {statusLine(v, "Failure"),
              !v.receivedNotKept.empty()
                  ? "Golden file differs: " + v.goldenPath + " (the response could not be kept: " + v.receivedNotKept +
                        ")"
              : v.receivedFileRewritten
                  ? "Golden file differs: " + v.goldenPath + " (a later test with the same id rewrites its .received file)"
                  : "Golden file differs: " + golden::receivedFileName(v.goldenPath),
              "Golden file differs", v.detail};
    case Kind::kGoldenNotWritten:
      // The cause stands alone as the reason, without the "Failure: " that the plain failure puts
      // before it.
      return {statusLine(v, "Failure"), v.cause, "Failure", v.detail};
    case Kind::kSignatureNotVerified: {
      // Made once for two uses: escaped in the line, as it is in the reason.
      const std::string inShort = signatureFailuresInShort(v.signatureFailures);
      std::string line = statusLine(v, "Failure") + ", Signature not verified: ";
      appendEscaped(line, inShort);
      return {std::move(line), "Signature not verified: " + inShort, "Signature not verified", signatureStory(v)};
    }
    case Kind::kExpectedCancellation:
      return {statusLine(v, "Success (" + withDescription("Expected Cancellation", v.description) + ")"), "",
              "Expected cancellation", ""};
    case Kind::kExpectationNotMet: {
      // Built by hand because the escaped text stands inside the status, before the command. The
      // story stays empty, as verdictText fills it from the same unmet expectations.
      std::string line = "ID: " + v.id + ", Status: Failure (Expectation not met: ";
      appendEscaped(line, unmetReason(v));
      line += "), Command: " + v.command;
      return {std::move(line), "Expectation not met: " + unmetReason(v), "Expectation not met", ""};
    }
    case Kind::kTooSlow:
      return {statusLine(v, "Failure (Too slow: " + tooSlow(v) + ")"), "Too slow: " + tooSlow(v), "Too slow",
              "The signer answered message ID " + v.id + " in " + millisecondsText(v.answerTook) +
                  "; its limit is " + millisecondsText(std::chrono::duration<double>(v.maxMs))};
    case Kind::kMoreThanOneAnswer: {
      // surplusMessages leaves out the first answer, so 2 surplus messages are reported as 3.
      const int messages = v.surplusMessages + 1;
      return {failureLine(v, answeredTimes(messages)), answeredTimes(messages), "More than one answer",
              "The signer answered message ID " + v.id + " with " + std::to_string(messages) +
                  " messages: the first was judged, and the others were discarded (see the detailed log)"};
    }
  }
  // Reached only by a value that matches no case above; it reads like a failure without a signer's
  // error.
  return {statusLine(v, "Failure"), "Failure: " + v.cause, "Failure", v.detail};
}

}  // namespace

VerdictText verdictText(const requests::Verdict& v) {
  KindText kind = kindText(v);
  // Filled by position, in the order of VerdictText's fields; the description starts empty.
  VerdictText text{std::move(kind.line), std::move(kind.reason), std::move(kind.type), std::move(kind.story), ""};
  if (!v.passed()) {
    // A slow answer, say, may also have missed expectations; they are added below the story of the
    // kind, so that neither hides the other.
    text.story = withUnmet(std::move(text.story), v);
    if (v.kind != Kind::kShouldHaveFailed) text.description = v.description;
  }
  return text;
}

// Builds all the texts and keeps the line, so it cannot drift from what verdictText gives.
std::string syntheticLine(const requests::Verdict& verdict) { return verdictText(verdict).line; }

}  // namespace report
