#include "checks.h"

#include <algorithm>
#include <cctype>
#include <string_view>
#include <vector>

#include "mix.h"

namespace soak {
namespace {

const std::string kSeparator(52, '=');
constexpr std::size_t kShownLength = 240;
constexpr std::string_view kWarning =
    "Warning: the signer sent messages that no request asked for; see detailed.log";
constexpr std::string_view kSending = "Sending request for message ID ";
constexpr std::string_view kDiscardedBefore =
    "Discarded unexpected message from the signer before message ID ";
constexpr std::string_view kDiscardedAfter =
    "Discarded unexpected message from the signer after the response for message ID ";
constexpr std::string_view kReconnectFailed = "Error reconnecting for message ID ";
constexpr std::string_view kPingsAheadWarning =
    "Warning: the signer answers pings before it answers requests; no ping can prove which request an answer "
    "belongs to: name a value the signer echoes in its answers with -correlate REQUEST_PATH=RESPONSE_PATH, or "
    "give late answers time with -settle MS";
constexpr std::string_view kUnaskedProblem =
    "Run failed: the signer sent messages that no request asked for; see detailed.log";
constexpr std::string_view kMoreAnswersProblem =
    "Run failed: the signer sent more answers than it was asked for; pairing was not proven from test ";
constexpr std::string_view kNoticeStart = "Pairing not proven for ";
constexpr std::string_view kPingsAheadNoticeEnd =
    " answered tests: the signer answers pings before it answers requests (-correlate or -settle make it "
    "provable)";

bool startsWith(std::string_view text, std::string_view prefix) {
  // `substr` clamps to the text's length, so a text shorter than the prefix compares unequal
  // instead of being read past its end.
  return text.substr(0, prefix.size()) == prefix;
}

/// `text`, cut short for a report.
std::string shown(std::string_view text) {
  if (text.size() <= kShownLength) return std::string(text);
  return std::string(text.substr(0, kShownLength)) + "...";
}

/// The text after the "YYYY/MM/DD hh:mm:ss " prefix; false when there is none.
bool withoutDateTime(std::string_view line, std::string_view& text) {
  // Each `d` stands for a digit, other characters for themselves. Only the shape is tested, so a
  // month of 99 passes as well. `text` is untouched on failure; on success it is a view into
  // `line`, valid until that string changes.
  constexpr std::string_view kShape = "dddd/dd/dd dd:dd:dd ";
  if (line.size() < kShape.size()) return false;
  for (std::size_t i = 0; i < kShape.size(); ++i) {
    bool digit = std::isdigit(static_cast<unsigned char>(line[i])) != 0;
    if (kShape[i] == 'd' ? !digit : line[i] != kShape[i]) return false;
  }
  text = line.substr(kShape.size());
  return true;
}

/// Whether a verdict line's status is a pass ("Success", "Success (Expected Failure...)").
bool isPass(std::string_view verdict) {
  constexpr std::string_view kStatus = ", Status: ";
  std::size_t at = verdict.find(kStatus);
  return at != std::string_view::npos && startsWith(verdict.substr(at + kStatus.size()), "Success");
}

/// Which tests a signer that answers twice leaves unsettled. Nothing pairs a
/// message with its request, so a second answer that comes late can be taken
/// for the next test's answer; that test's own answer then comes late for the
/// one after, and so on, for as long as each answer arrives after the next
/// test has looked for waiting ones (under load, many tests). Only a new
/// connection is sure to end such a run. So from a test answered twice late
/// to the next reconnect, and for a test answered twice at once and the one
/// after it, verdicts, discards and reconnects are not checked: only that
/// each test has its one verdict line and that the totals add up. Fed the
/// tests in order, with whether the detailed log reconnected before each;
/// tells about the last one fed.
class Settling {
 public:
  void next(const SoakTest& test, bool reconnectedBefore) {
    verdictOpen_ = test.answeredTwice || (shifting_ && !reconnectedBefore);
    discardsOpen_ = verdictOpen_ || previousTwice_ || shifting_;
    if (reconnectedBefore) shifting_ = false;
    if (test.answeredLate) shifting_ = true;
    previousTwice_ = test.answeredTwice;
  }
  bool verdictSettled() const { return !verdictOpen_; }
  /// Whether what comes before its request (discards, a reconnect) is settled.
  bool discardsSettled() const { return !discardsOpen_; }

 private:
  bool shifting_ = false;  ///< A late second answer may have shifted the answers since.
  bool verdictOpen_ = false, discardsOpen_ = false, previousTwice_ = false;
};

/// Counts per test of one kind of detailed-log line (saturating at 255).
class PerTest {
 public:
  // One byte per test, indexed by the number in the test's id, which counts from 0.
  explicit PerTest(std::uint64_t tests) : counts_(tests, 0) {}
  /// Counts a line naming `id`; false when `id` is not one of the run's tests.
  bool add(const std::string& id) {
    std::uint64_t number = 0;
    if (!parseTestId(id, number) || number >= counts_.size()) return false;
    // Without the cap, 257 lines would wrap round to 1 and look like a single one.
    if (counts_[number] < 255) ++counts_[number];
    return true;
  }
  unsigned operator[](std::uint64_t number) const { return counts_[number]; }

 private:
  std::vector<unsigned char> counts_;
};

/// What the detailed log says happened before and for each test.
struct DetailedCounts {
  explicit DetailedCounts(std::uint64_t tests) : requests(tests), reconnects(tests), before(tests), after(tests) {}
  /// Discards are counted before a test's request and after its reply.
  PerTest requests, reconnects, before, after;
  bool discarded = false;        ///< Whether any message was discarded.
  bool discardedBefore = false;  ///< Whether any was discarded before a request: a message nobody asked for.
};

struct VerdictCounts {
  std::uint64_t lines = 0;
  std::uint64_t passed = 0;
  std::vector<std::string> failedIds;  ///< In catalogue order, for the list after the summary.
  /// For each of failedIds: the description the list shows below its reason
  /// ("" when none: the test has none, or its reason says it already).
  std::vector<std::string> failedDescriptions;
  /// Per test: failed as answered twice (its extra message found after its reply).
  std::vector<bool> answeredTwice;
};

// Takes one line from the stream, matching or not, so a wrong line leaves the following checks
// aligned.
void expectLine(std::istream& in, const std::string& expected, const char* check,
                const std::string& where, Findings& findings) {
  std::string line;
  if (!std::getline(in, line)) {
    findings.fail(check, where + ": expected \"" + shown(expected) + "\", found the end");
  } else if (line != expected) {
    findings.fail(check,
                  where + ": expected \"" + shown(expected) + "\", found \"" + shown(line) + "\"");
  }
}

/// Compares synthetic.log with the plan's verdicts and with the console lines between the header
/// and the summary.
VerdictCounts checkVerdictLines(const RunPlan& plan, RunRecord& record, const DetailedCounts& detailed,
                                Findings& findings) {
  expectLine(record.console, "Usando porta WebSocket customizada: " + std::to_string(record.port),
             kConsole, "console header", findings);
  expectLine(record.console, "URL do servidor: " + record.url(), kConsole, "console header",
             findings);
  expectLine(record.console,
             "Iniciando testes de " + std::to_string(plan.tests) + " mensagens. Resultados:",
             kConsole, "console header", findings);
  expectLine(record.console, kSeparator, kConsole, "console header", findings);

  VerdictCounts counts;
  counts.answeredTwice.resize(plan.tests);
  Mix mix(plan.seed, plan.extras);
  Settling settling;
  bool afterExtra = false;
  std::string line;
  for (std::uint64_t i = 0; i < plan.tests; ++i) {
    const SoakTest test = mix.next();
    settling.next(test, detailed.reconnects[i] > 0);
    if (!std::getline(record.synthetic, line)) {
      findings.fail(kOneVerdictEach, "synthetic.log ends after " + std::to_string(i) +
                                         " lines; the catalogue has " + std::to_string(plan.tests) +
                                         " tests");
      break;
    }
    ++counts.lines;
    const std::string where = "synthetic.log line " + std::to_string(i + 1);
    expectLine(record.console, line, kConsole, "console, as " + where, findings);
    std::string_view text;
    if (!withoutDateTime(line, text)) {
      findings.fail(kOneVerdictEach, where + " has no date-time prefix: \"" + shown(line) + "\"");
    } else if (!startsWith(text, "ID: " + test.id + ", ")) {
      findings.fail(kOneVerdictEach,
                    where + " should be " + test.id + "'s: \"" + shown(text) + "\"");
    } else if (!test.answeredTwiceVerdict.empty() && text == test.answeredTwiceVerdict) {
      counts.answeredTwice[i] = true;
    } else if (text != test.verdict && settling.verdictSettled()) {
      findings.fail(kVerdicts,
                    test.id + " (" + behaviourName(test.behaviour) +
                        (afterExtra ? ", after a test whose reply had an extra message" : "") +
                        "): expected \"" + shown(test.verdict) + "\", found \"" + shown(text) +
                        "\"");
    }
    if (isPass(text)) {
      ++counts.passed;
    } else {
      counts.failedIds.push_back(test.id);
      const bool reasonSaysIt = text.find(", Status: Failure (Should have failed") != std::string_view::npos;
      counts.failedDescriptions.push_back(reasonSaysIt ? "" : test.description);
    }
    afterExtra = test.sendsExtra;
  }
  std::uint64_t surplus = 0;
  while (std::getline(record.synthetic, line)) ++surplus;
  if (surplus > 0) {
    findings.fail(kOneVerdictEach, "synthetic.log has " + std::to_string(surplus) +
                                       " lines after the " + std::to_string(plan.tests) +
                                       " expected");
  }
  return counts;
}

/// Reads "LABEL: NUMBER"; false when the line is not that.
bool readTotal(std::istream& in, std::string_view label, std::uint64_t& value, Findings& findings) {
  std::string line;
  if (!std::getline(in, line) || !startsWith(line, label)) {
    findings.fail(kSummary,
                  "expected \"" + std::string(label) + "N\", found \"" + shown(line) + "\"");
    return false;
  }
  std::string digits = line.substr(label.size());
  // At most 18 digits keeps the value below 10^18, well inside 64 bits, so `stoull` cannot
  // overflow and two such totals can be added without wrapping.
  if (digits.empty() || digits.size() > 18 ||
      digits.find_first_not_of("0123456789") != std::string::npos) {
    findings.fail(kSummary, "not a count: \"" + shown(line) + "\"");
    return false;
  }
  value = std::stoull(digits);
  return true;
}

/// Whether the plan has a test answered twice late, whose second answer may
/// shift the answers that follow it.
bool mayShift(const RunPlan& plan) {
  Mix mix(plan.seed, plan.extras);
  for (std::uint64_t i = 0; i < plan.tests; ++i) {
    if (mix.next().answeredLate) return true;
  }
  return false;
}

/// Checks the lines between the list of failures and the last line: the
/// run's problems, then the notice of the pairing not proven. True when a
/// problem failed the run.
bool checkRunProblems(const RunPlan& plan, const DetailedCounts& detailed, RunRecord& record, Findings& findings) {
  // Up to the last line, "Testes concluídos. ...", the only one that starts with a T.
  std::vector<std::string> lines;
  while (record.console.peek() != std::char_traits<char>::eof() && record.console.peek() != 'T') {
    std::string line;
    std::getline(record.console, line);
    lines.push_back(std::move(line));
  }
  std::size_t at = 0;
  auto take = [&](auto matches) {
    if (at < lines.size() && matches(lines[at])) {
      ++at;
      return true;
    }
    return false;
  };
  const bool unasked = take([](const std::string& line) { return line == kUnaskedProblem; });
  if (unasked != detailed.discardedBefore) {
    findings.fail(kSummary, std::string("the line \"") + std::string(kUnaskedProblem) + "\" is " +
                                (unasked ? "there, yet nothing was discarded before a request" : "missing"));
  }
  const bool moreAnswers = take([](const std::string& line) {
    return startsWith(line, kMoreAnswersProblem) && line.size() > kMoreAnswersProblem.size() &&
           line.ends_with(" on; see detailed.log");
  });
  if (moreAnswers && !(plan.pingsAhead && mayShift(plan))) {
    findings.fail(kSummary, "more answers than requests, from a signer " +
                                std::string(plan.pingsAhead ? "whose answers no late second answer shifted"
                                                            : "that answers pings in order"));
  }
  const bool notice = take([](const std::string& line) {
    return startsWith(line, kNoticeStart) && line.ends_with(kPingsAheadNoticeEnd);
  });
  if (notice != plan.pingsAhead) {
    findings.fail(kSummary, std::string("the notice that pairing was not proven is ") +
                                (notice ? "there, for a signer that answers pings in order" : "missing"));
  }
  for (; at < lines.size(); ++at) {
    findings.fail(kSummary, "unexpected line after the list of failures: \"" + shown(lines[at]) + "\"");
  }
  return unasked || moreAnswers;
}

void checkSummary(const RunPlan& plan, const VerdictCounts& counts, const DetailedCounts& detailed, RunRecord& record,
                  Findings& findings) {
  expectLine(record.console, kSeparator, kSummary, "console after the verdicts", findings);
  std::uint64_t total = 0, passed = 0, failed = 0;
  bool read = readTotal(record.console, "Total de testes: ", total, findings) &&
              readTotal(record.console, "Testes passados: ", passed, findings) &&
              readTotal(record.console, "Testes com falha: ", failed, findings);
  if (read) {
    auto figures = [](std::uint64_t t, std::uint64_t p, std::uint64_t f) {
      return std::to_string(t) + " tests, " + std::to_string(p) + " passed, " + std::to_string(f) +
             " failed";
    };
    if (total != plan.tests || passed + failed != total) {
      findings.fail(kSummary, "the summary says " + figures(total, passed, failed) + " for " +
                                  std::to_string(plan.tests) + " tests");
    }
    if (passed != counts.passed || failed != counts.lines - counts.passed) {
      findings.fail(kSummary,
                    "the summary says " + figures(total, passed, failed) +
                        "; the verdict lines say " +
                        figures(counts.lines, counts.passed, counts.lines - counts.passed));
    }
  }
  expectLine(record.console, kSeparator, kSummary, "console after the totals", findings);
  // The failed tests, each with its reason, in catalogue order.
  if (!counts.failedIds.empty()) {
    expectLine(record.console, "Falhas:", kSummary, "console after the summary", findings);
    std::string entry;
    for (std::size_t i = 0; i < counts.failedIds.size(); ++i) {
      const std::string& id = counts.failedIds[i];
      if (!std::getline(record.console, entry) || !startsWith(entry, "  " + id + ": ")) {
        findings.fail(kSummary, "the list of failures should name " + id + " next, found \"" +
                                    shown(entry) + "\"");
        break;
      }
      const std::string& description = counts.failedDescriptions[i];
      if (!description.empty()) {
        expectLine(record.console, "    " + description, kSummary, "the list of failures, below " + id, findings);
      }
    }
  }
  const bool runFailed = checkRunProblems(plan, detailed, record, findings);
  expectLine(record.console,
             "Testes concluídos. Logs detalhados salvos em 'detailed.log' e sintéticos em "
             "'synthetic.log'.",
             kSummary, "console, last line", findings);
  std::string line;
  if (std::getline(record.console, line)) {
    findings.fail(kSummary, "console goes on after the summary: \"" + shown(line) + "\"");
  }

  // A discarded message, or any other problem of the run, makes it fail even when every test passed.
  const int expectedStatus =
      counts.passed < counts.lines || counts.lines < plan.tests || detailed.discarded || runFailed ? 1 : 0;
  if (record.exitStatus != expectedStatus) {
    findings.fail(kExitStatus, "testar exited with " + std::to_string(record.exitStatus) +
                                   ", expected " + std::to_string(expectedStatus));
  }
}

/// The id that starts `text` and ends at a space, a colon or the end.
std::string leadingId(std::string_view text) {
  // Without a space or colon, `find_first_of` gives `npos` and the whole text is the id.
  return std::string(text.substr(0, text.find_first_of(" :")));
}

/// Reads the detailed log: its requests (checked for order here), reconnects
/// and discards, per test.
DetailedCounts scanDetailedLog(const RunPlan& plan, RunRecord& record, Findings& findings) {
  const std::string reconnected = "Reconnected to " + record.url() + " before message ID ";
  DetailedCounts counts(plan.tests);
  PerTest &requests = counts.requests, &reconnects = counts.reconnects;
  std::uint64_t nextRequest = 0;
  std::string line;
  while (std::getline(record.detailed, line)) {
    std::string_view text;
    if (!withoutDateTime(line, text)) continue;  // the rest of a multi-line response
    if (startsWith(text, kSending)) {
      std::string id = leadingId(text.substr(kSending.size()));
      if (!requests.add(id)) {
        findings.fail(kOneRequestEach, "a request for an unknown test: \"" + shown(text) + "\"");
      } else if (id != testId(nextRequest)) {
        findings.fail(kOneRequestEach,
                      "request " + std::to_string(nextRequest + 1) + " is for " + id);
      }
      ++nextRequest;
    } else if (startsWith(text, reconnected)) {
      if (!reconnects.add(std::string(text.substr(reconnected.size())))) {
        findings.fail(kReconnects, "a reconnect before an unknown test: \"" + shown(text) + "\"");
      }
    } else if (startsWith(text, kReconnectFailed)) {
      findings.fail(kReconnects, "\"" + shown(text) + "\"");
    } else if (startsWith(text, kDiscardedBefore)) {
      counts.discarded = counts.discardedBefore = true;
      if (!counts.before.add(leadingId(text.substr(kDiscardedBefore.size())))) {
        findings.fail(kDiscards, "a discard before an unknown test: \"" + shown(text) + "\"");
      }
    } else if (startsWith(text, kDiscardedAfter)) {
      counts.discarded = true;
      if (!counts.after.add(leadingId(text.substr(kDiscardedAfter.size())))) {
        findings.fail(kDiscards, "a discard after an unknown test: \"" + shown(text) + "\"");
      }
    }
  }

  return counts;
}

/// A test's extra message is discarded once: after its reply, or else before
/// the next request (or, after the last test, not at all). A test that would
/// pass fails as answered twice exactly when it was found after its reply.
void checkDetailedCounts(const RunPlan& plan, const DetailedCounts& counts, const VerdictCounts& verdicts,
                         Findings& findings) {
  const PerTest &requests = counts.requests, &reconnects = counts.reconnects, &before = counts.before,
                &after = counts.after;
  Mix mix(plan.seed, plan.extras);
  Settling settling;
  SoakTest previous;
  for (std::uint64_t i = 0; i < plan.tests; ++i) {
    SoakTest test = mix.next();
    settling.next(test, reconnects[i] > 0);
    if (requests[i] != 1) {
      findings.fail(kOneRequestEach,
                    test.id + " has " + std::to_string(requests[i]) + " request lines");
    }
    const unsigned expectedReconnects = i > 0 && previous.endsConnection ? 1 : 0;
    if (reconnects[i] != expectedReconnects && settling.discardsSettled()) {
      findings.fail(kReconnects,
                    test.id + " (after " + (i > 0 ? behaviourName(previous.behaviour) : "nothing") +
                        ") has " + std::to_string(reconnects[i]) + " reconnect lines, expected " +
                        std::to_string(expectedReconnects));
    }
    if (settling.verdictSettled()) {
      if (!test.sendsExtra && after[i] != 0) {
        findings.fail(kDiscards, test.id + " sent no extra message, yet " + std::to_string(after[i]) +
                                     " were discarded after its reply");
      }
      if (test.sendsExtra && after[i] > 1) {
        findings.fail(kDiscards, test.id + " sent one extra message, yet " + std::to_string(after[i]) +
                                     " were discarded after its reply");
      }
      if (test.sendsExtra && test.passes && verdicts.answeredTwice[i] != (after[i] == 1)) {
        findings.fail(kVerdicts, test.id + (after[i] == 1 ? " passed although its extra message came after its reply"
                                                          : " failed as answered twice, yet nothing was discarded "
                                                            "after its reply"));
      }
    }
    const unsigned expectedBefore = i > 0 && previous.sendsExtra ? 1 - std::min(after[i - 1], 1u) : 0;
    if (before[i] != expectedBefore && settling.discardsSettled()) {
      findings.fail(kDiscards, test.id + " has " + std::to_string(before[i]) +
                                   " lines discarding a message before it, expected " +
                                   std::to_string(expectedBefore));
    }
    previous = std::move(test);
  }
}

/// The warning about unrequested messages comes once exactly when something
/// was discarded; the one about pings answered ahead, once exactly when the
/// signer does so.
void checkErrorOutput(const RunPlan& plan, bool discarded, RunRecord& record, Findings& findings) {
  std::uint64_t warnings = 0, pingsAhead = 0;
  std::string line;
  while (std::getline(record.errors, line)) {
    std::string_view text;
    if (withoutDateTime(line, text) && text == kWarning) {
      ++warnings;
    } else if (withoutDateTime(line, text) && text == kPingsAheadWarning) {
      ++pingsAhead;
    } else {
      findings.fail(kErrorOutput, "unexpected line: \"" + shown(line) + "\"");
    }
  }
  if (warnings != (discarded ? 1 : 0)) {
    findings.fail(kErrorOutput, "the warning about unrequested messages appears " +
                                    std::to_string(warnings) + " times, expected " +
                                    (discarded ? "once" : "never"));
  }
  if (pingsAhead != (plan.pingsAhead ? 1 : 0)) {
    findings.fail(kErrorOutput, "the warning about pings answered ahead appears " + std::to_string(pingsAhead) +
                                    " times, expected " + (plan.pingsAhead ? "once" : "never"));
  }
}

}  // namespace

void checkRun(const RunPlan& plan, RunRecord& record, Findings& findings) {
  const DetailedCounts detailed = scanDetailedLog(plan, record, findings);
  VerdictCounts counts = checkVerdictLines(plan, record, detailed, findings);
  checkSummary(plan, counts, detailed, record, findings);
  checkDetailedCounts(plan, detailed, counts, findings);
  checkErrorOutput(plan, detailed.discarded, record, findings);
}

}  // namespace soak
