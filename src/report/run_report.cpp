/*
 * Turns the verdicts of a run into a log line each, running counts, JUnit cases and a list of
 * failures. Verdicts enter through RunReport::add, which logs the line, updates the totals and
 * then keeps the verdict if it failed or if keepAll_ is set. junitSuite and failureLines read only
 * what was kept, so they are complete only after the last add. Both pass the reason through
 * oneLine, which escapes control characters and limits the length.
 */
#include "report/run_report.h"

#include <algorithm>
#include <utility>

namespace report {
namespace {

using Kind = requests::Verdict::Kind;

std::string statusLine(const requests::Verdict& verdict, std::string_view status) {
  std::string line = "ID: " + verdict.id + ", Status: ";
  line.append(status);
  line += ", Command: " + verdict.command;
  return line;
}

// The colon appears only with a description: "Expected Failure: bad key", or just "Expected
// Failure" when it is empty.
std::string withDescription(std::string_view what, const std::string& description) {
  std::string text(what);
  if (!description.empty()) text += ": " + description;
  return text;
}

/// Length of the UTF-8 sequence that starts with `lead` (1 for a stray byte).
std::size_t sequenceLength(unsigned char lead) {
  // Tested from the highest range down, so 0xE2 fails the first test and gives 3. A continuation
  // byte (0x80 to 0xBF) falls through to 1. The bytes after the lead are not looked at.
  if (lead >= 0xF0) return 4;
  if (lead >= 0xE0) return 3;
  if (lead >= 0xC0) return 2;
  return 1;
}

}  // namespace

std::string syntheticLine(const requests::Verdict& verdict) {
  switch (verdict.kind) {
    case Kind::kSuccess:
      return statusLine(verdict, "Success");
    case Kind::kExpectedFailure:
      return statusLine(verdict, "Success (" + withDescription("Expected Failure", verdict.description) + ")");
    case Kind::kGoldenUpdated:
      return "ID: " + verdict.id + ", Golden file updated: " + verdict.goldenFileName;
    case Kind::kFailure:
      // The error is optional, so it is tested before it is dereferenced; without one the line
      // ends after the command.
      if (verdict.error) return statusLine(verdict, "Failure") + ", Error: " + *verdict.error;
      return statusLine(verdict, "Failure");
    case Kind::kShouldHaveFailed:
      return statusLine(verdict, "Failure (" + withDescription("Should have failed", verdict.description) + ")");
    case Kind::kTimeout:
      return statusLine(verdict, "Timeout");
    case Kind::kCancelled:
      return statusLine(verdict, "Cancelled");
    case Kind::kGoldenNotFound:
      return "ID: " + verdict.id + ", Golden file not found: " + verdict.goldenFileName;
    case Kind::kGoldenDiffers:
      return statusLine(verdict, "Failure");
  }
  return statusLine(verdict, "Failure");
}

// Builds the whole escaped text while remembering where a cut would fall, since only the final
// count tells whether one is needed. With limit 200, keep is 197: a text of 201 plain characters
// is cut to 197 plus "...", while one of exactly 200 is returned whole although cutAt was set.
std::string oneLine(std::string_view reason, std::size_t limit) {
  static constexpr char kHex[] = "0123456789abcdef";
  constexpr std::string_view kCut = "...";
  const std::size_t keep = limit > kCut.size() ? limit - kCut.size() : 0;
  std::string out;
  std::size_t characters = 0;      // characters in `out`
  std::size_t cutAt = std::string::npos;  // size of `out` once it held `keep` characters
  auto add = [&](std::string_view piece, std::size_t count) {
    // Marks the cut before the first piece that would pass keep, so an escape is never split. With
    // 195 characters so far and keep 197, a six-character escape puts the cut at 195.
    if (cutAt == std::string::npos && characters + count > keep) cutAt = out.size();
    out += piece;
    characters += count;
  };
  for (std::size_t i = 0; i < reason.size();) {
    const unsigned char c = static_cast<unsigned char>(reason[i]);
    if (c == '\n') {
      add("\\n", 2);
    } else if (c == '\r') {
      add("\\r", 2);
    } else if (c == '\t') {
      add("\\t", 2);
    } else if (c < 0x20 || c == 0x7f) {
      const char escape[] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 0xf]};
      add(std::string_view(escape, sizeof escape), sizeof escape);
    } else {
      // A sequence that the end of the text cuts short is taken as far as it goes: lead 0xE2 with
      // one byte left gives length 1. It counts as one character whatever its bytes, and the
      // continue skips the one-byte step below.
      const std::size_t length = std::min(sequenceLength(c), reason.size() - i);
      add(reason.substr(i, length), 1);
      i += length;
      continue;
    }
    ++i;
  }
  if (characters <= limit) return out;
  // More characters than limit means more than keep, so cutAt has been set by now and is never
  // npos here.
  out.resize(cutAt);
  out += kCut;
  return out;
}

// Both loggers are held by reference and must outlive the report.
RunReport::RunReport(logging::LineLogger& synthetic, logging::LineLogger& errors, std::string detailedLogName,
                     bool keepAll)
    : synthetic_(synthetic), errors_(errors), detailedLogName_(std::move(detailedLogName)), keepAll_(keepAll) {}

void RunReport::add(requests::Verdict verdict) {
  if (verdict.unaskedMessages > 0 && !warnedAboutUnasked_) {
    warnedAboutUnasked_ = true;
    errors_.log("Warning: the signer sent messages that no request asked for; see " + detailedLogName_);
  }
  synthetic_.log(syntheticLine(verdict));
  ++total_;
  if (verdict.passed()) ++passed_;
  // The move comes last because the log line and the counts above still read the verdict.
  if (keepAll_ || !verdict.passed()) kept_.push_back(std::move(verdict));
}

// Without keepAll_ the kept verdicts are the failed ones, so the suite then has no case for a
// passed test.
JUnitSuite RunReport::junitSuite(std::string timestamp, double seconds) const {
  JUnitSuite suite;
  suite.timestamp = std::move(timestamp);
  suite.seconds = seconds;
  suite.cases.reserve(kept_.size());
  for (const requests::Verdict& verdict : kept_) {
    JUnitCase test;
    test.name = verdict.id;
    test.classname = verdict.command;
    test.seconds = verdict.elapsed.count();
    test.failed = !verdict.passed();
    if (test.failed) {
      test.message = oneLine(verdict.reason);
      test.type = requests::kindName(verdict.kind);
      test.body = verdict.detail;
    } else if (verdict.kind == Kind::kExpectedFailure) {
      test.output = "expected failure";
    }
    suite.cases.push_back(std::move(test));
  }
  return suite;
}

std::vector<std::string> RunReport::failureLines() const {
  std::vector<std::string> lines;
  for (const requests::Verdict& verdict : kept_) {
    if (verdict.passed()) continue;
    // The heading is added with the first failure, so a run without failures gives an empty list.
    if (lines.empty()) lines.push_back("Falhas:");
    lines.push_back("  " + verdict.id + ": " + oneLine(verdict.reason));
  }
  return lines;
}

}  // namespace report
