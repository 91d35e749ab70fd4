#include "report/verdict_text.h"

#include <string_view>
#include <vector>

#include "golden/file_names.h"
#include "report/line_text.h"

namespace report {
namespace {

using Kind = requests::Verdict::Kind;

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

std::string withDescription(std::string_view what, const std::string& description) {
  std::string text(what);
  if (!description.empty()) text += ": " + description;
  return text;
}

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

VerdictText verdictText(const requests::Verdict& v) {
  // Each kind: {line, reason, type, story}.
  switch (v.kind) {
    case Kind::kSuccess:
      return {statusLine(v, "Success"), "", "Success", ""};
    case Kind::kExpectedFailure:
      return {statusLine(v, "Success (" + withDescription("Expected Failure", v.description) + ")"), "",
              "Expected failure", ""};
    case Kind::kGoldenUpdated:
      return {"ID: " + v.id + ", Golden file updated: " + golden::goldenFileName(v.id), "", "Golden file updated", ""};
    case Kind::kFailure:
      if (v.error) {
        return {failureLine(v, *v.error), "Failure: error: " + *v.error, "Failure",
                "The signer answered with error: " + *v.error};
      }
      return {statusLine(v, "Failure"), "Failure: " + v.cause, "Failure", v.detail};
    case Kind::kRequestUnreadable:
      return {statusLine(v, "Failure"), "Request is not valid JSON: " + v.cause, "Failure", v.detail};
    case Kind::kShouldHaveFailed:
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
      return {statusLine(v, "Failure"),
              !v.receivedNotKept.empty()
                  ? "Golden file differs: " + v.goldenPath + " (the response could not be kept: " + v.receivedNotKept +
                        ")"
              : v.receivedFileRewritten
                  ? "Golden file differs: " + v.goldenPath + " (a later test with the same id rewrites its .received file)"
                  : "Golden file differs: " + golden::receivedFileName(v.goldenPath),
              "Golden file differs", v.detail};
    case Kind::kGoldenNotWritten:
      return {statusLine(v, "Failure"), v.cause, "Failure", v.detail};
    case Kind::kSignatureNotVerified: {
      const std::string inShort = signatureFailuresInShort(v.signatureFailures);
      std::string line = statusLine(v, "Failure") + ", Signature not verified: ";
      appendEscaped(line, inShort);
      return {std::move(line), "Signature not verified: " + inShort, "Signature not verified", signatureStory(v)};
    }
    case Kind::kMoreThanOneAnswer: {
      const int messages = v.surplusMessages + 1;
      return {failureLine(v, answeredTimes(messages)), answeredTimes(messages), "More than one answer",
              "The signer answered message ID " + v.id + " with " + std::to_string(messages) +
                  " messages: the first was judged, and the others were discarded (see the detailed log)"};
    }
  }
  return {statusLine(v, "Failure"), "Failure: " + v.cause, "Failure", v.detail};
}

std::string syntheticLine(const requests::Verdict& verdict) { return verdictText(verdict).line; }

}  // namespace report
