// The soak test's checks: a faithful record of a run passes, and each kind of
// fault in the logs, the console, the error output or the exit status is
// caught by the check named for it. A soak whose checks cannot fail would
// prove nothing.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "checks.h"
#include "mix.h"

namespace {

using namespace soak;

// The cases below need certain kinds of test in the plan: one that ends its connection, a passing
// one that sends an extra message, a late second answer followed by a long enough stretch. This
// seed and the 400 tests must yield them together. After a change to either, the helpers that
// search the plan report a failure when a kind is no longer there.
constexpr std::uint64_t kSeed = 20261216;
constexpr std::uint64_t kTests = 400;
// The port stands here as a number and again inside the text of kUrl; the two must change
// together, since the record's first console line is built from one and its second from the other.
constexpr int kPort = 4433;
const std::string kUrl = "wss://127.0.0.1:4433/signer/";
// Every log line of a record bears this same date-time, so the records say nothing about times
// that advance. One case cuts it off again by its length.
const std::string kPrefix = "2026/12/16 10:11:12 ";
const std::string kSeparator(52, '=');
const std::string kUnaskedProblem = "Run failed: the signer sent messages that no request asked for; see detailed.log";
const std::string kPingsAheadWarning =
    "Warning: the signer answers pings before it answers requests; no ping can prove which request an answer "
    "belongs to: name a value the signer echoes in its answers with -correlate REQUEST_PATH=RESPONSE_PATH, or "
    "give late answers time with -settle MS";

/// What a correct run of a plan leaves, as lines.
struct Record {
  // Lines are kept without their line ends, so that a case can drop, swap or double one by its
  // index; joined() adds the ends before the checks read them.
  std::vector<std::string> synthetic, detailed, console, errors;
  int exitStatus = 0;
};

/// Where a correct run finds a test's extra message: after the test's reply
/// (the test then fails as answered twice, unless it failed already), or only
/// before the next request (and, after the last test, never).
enum class Found { kAfterTheReply, kBeforeTheNextRequest };

/// `verdicts` puts other verdict lines (without the date-time) in place of
/// the plan's for some tests, as a signer that answered twice may cause; the
/// summary follows the lines.
Record faithfulRecord(const RunPlan& plan, Found found = Found::kAfterTheReply,
                      const std::map<std::uint64_t, std::string>& verdicts = {}) {
  // One pass over the plan's tests fills the two logs, the console's verdicts and the list of
  // failures; totals, notices and the exit status follow from what the pass counted.
  Record r;
  r.console = {
      "Usando porta WebSocket customizada: " + std::to_string(kPort), "URL do servidor: " + kUrl,
      "Iniciando testes de " + std::to_string(plan.tests) + " mensagens. Resultados:", kSeparator};
  // The record holds no copy of the plan: a Mix of the same seed and extras yields the same tests
  // again, which is also how first() and idAfter() find a test of this record.
  Mix mix(plan.seed, plan.extras);
  SoakTest previous;
  std::uint64_t passed = 0;
  std::vector<std::string> failures;
  // Either kind of discard brings the warning on the error output and exit status 1; a discard
  // before a request also puts the run problem on the console. That is why the two are kept apart.
  bool discarded = false, discardedBefore = false;
  for (std::uint64_t i = 0; i < plan.tests; ++i) {
    SoakTest test = mix.next();
    // The request line comes first among a test's lines, ahead of its reconnect, discards and
    // response. Cases that look for the first "message ID soak-9:" rely on this to hit the
    // request.
    r.detailed.push_back(kPrefix + "Sending request for message ID " + test.id +
                         ": map[command:sign]");
    if (i > 0 && previous.endsConnection) {
      r.detailed.push_back(kPrefix + "Reconnected to " + kUrl + " before message ID " + test.id);
    }
    if (i > 0 && previous.sendsExtra && found == Found::kBeforeTheNextRequest) {
      r.detailed.push_back(kPrefix +
                           "Discarded unexpected message from the signer before message ID " +
                           test.id + ": map[unsolicited:true]");
      discarded = discardedBefore = true;
    }
    r.detailed.push_back(kPrefix + "Received response for message ID " + test.id +
                         ": map[list:[<a>");
    r.detailed.push_back("</a>]]");  // a response rendering that spans lines
    const auto other = verdicts.find(i);
    // A replaced verdict comes without a flag that tells whether it passes, so the pass is read
    // from its text. The totals and the list of failures thus stay in step with the lines shown.
    std::string verdict = other != verdicts.end() ? other->second : test.verdict;
    bool passes = other != verdicts.end() ? verdict.find(", Status: Success") != std::string::npos : test.passes;
    if (test.sendsExtra && found == Found::kAfterTheReply) {
      r.detailed.push_back(kPrefix +
                           "Discarded unexpected message from the signer after the response for message ID " +
                           test.id + ": {\"unsolicited\":true}");
      discarded = true;
      // Only a test that would pass turns into a failure through its second answer. One that fails
      // already keeps its own verdict, and a verdict given by the caller is left as it stands.
      if (passes && other == verdicts.end()) {
        verdict = test.answeredTwiceVerdict;
        passes = false;
      }
    }
    r.synthetic.push_back(kPrefix + verdict);
    r.console.push_back(kPrefix + verdict);
    passed += passes ? 1 : 0;
    if (!passes) {
      // The reason is a fixed text, not the error of the verdict line; a faithful record passes
      // with it, so the list is not held to the wording of a reason.
      failures.push_back("  " + test.id + ": Failure: the reason");
      // Its description below, unless its reason says it already.
      if (!test.description.empty() && verdict.find(", Status: Failure (Should have failed") == std::string::npos) {
        failures.push_back("    " + test.description);
      }
    }
    // The next round needs to know whether this test ended the connection or sent an extra
    // message. The move must stay last, as `test` is not to be read after it.
    previous = std::move(test);
  }
  r.console.insert(r.console.end(),
                   {kSeparator, "Total de testes: " + std::to_string(plan.tests),
                    "Testes passados: " + std::to_string(passed),
                    "Testes com falha: " + std::to_string(plan.tests - passed), kSeparator});
  if (!failures.empty()) {
    r.console.push_back("Falhas:");
    r.console.insert(r.console.end(), failures.begin(), failures.end());
  }
  // The order from here on matters to the cases: run problem, pairing notice, closing line. They
  // address the notice as the last line but one, and addUnaskedProblem() looks for the run problem
  // in that same place.
  if (discardedBefore) r.console.push_back(kUnaskedProblem);
  if (plan.pingsAhead) {
    r.console.push_back("Pairing not proven for " + std::to_string(plan.tests) + " of " + std::to_string(plan.tests) +
                        " answered tests: the signer answers pings before it answers requests (-correlate or "
                        "-settle make it provable)");
    // This warning is pushed before the one on unrequested messages, so it is the first error line
    // of a plan with pings ahead; the case that removes it erases the first line.
    r.errors.push_back(kPrefix + kPingsAheadWarning);
  }
  r.console.push_back("Testes concluídos. Logs detalhados salvos em 'detailed.log' e sintéticos em "
                      "'synthetic.log'.");
  // One warning stands for the whole run, however many messages were discarded.
  if (discarded) {
    r.errors.push_back(
        kPrefix + "Warning: the signer sent messages that no request asked for; see detailed.log");
  }
  // A run whose tests all pass still ends with 1 when a message was discarded, as happens when
  // extras turn up only before the next request and so fail no test.
  r.exitStatus = passed < plan.tests || discarded ? 1 : 0;
  return r;
}

/// Adds the console's line for a message discarded before a request, where the run prints it.
void addUnaskedProblem(Record& r) {
  // The line may appear once only, so nothing is added when it already stands right before the
  // closing line. This holds for plans without pings ahead; with them the pairing notice would be
  // in that place.
  if (r.console.size() >= 2 && r.console[r.console.size() - 2] != kUnaskedProblem) {
    r.console.insert(r.console.end() - 1, kUnaskedProblem);
  }
}

// Each line gets its own line end, the last one too, and no lines give an empty text, which is how
// a run with a silent error output reads.
std::string joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

// Runs the real checks over a record as if its lines were the files and streams of a run. Streams
// cannot be copied, so RunRecord refers to the local ones, which live until checkRun() is done.
Findings check(const RunPlan& plan, const Record& r) {
  std::istringstream synthetic(joined(r.synthetic)), detailed(joined(r.detailed)),
      console(joined(r.console)), errors(joined(r.errors));
  RunRecord record{synthetic, detailed, console, errors, r.exitStatus, kPort};
  Findings findings;
  checkRun(plan, record, findings);
  return findings;
}

/// The index of the first line holding `text`.
std::size_t lineWith(const std::vector<std::string>& lines, const std::string& text) {
  // This is a plain substring search, so "soak-9" would also hit "soak-90"; callers end an id with
  // the character that follows it in the line, or rely on lower ids coming first.
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].find(text) != std::string::npos) return i;
  }
  // The failure does not stop the test: the caller goes on with index 0 and changes the first line
  // instead, so a later "not caught" may be only a consequence of this message.
  ADD_FAILURE() << "no line holds " << text;
  return 0;
}

/// The first test for which `pick` holds.
SoakTest first(const RunPlan& plan, const std::function<bool(const SoakTest&)>& pick) {
  // Generates the plan afresh and stops at the first match, so the test returned is the one
  // faithfulRecord() puts at that place.
  Mix mix(plan.seed, plan.extras);
  for (std::uint64_t i = 0; i < plan.tests; ++i) {
    SoakTest test = mix.next();
    if (pick(test)) return test;
  }
  ADD_FAILURE() << "the plan has no such test";
  return SoakTest();
}

/// The id of the first test after one for which `pick` holds.
std::string idAfter(const RunPlan& plan, const std::function<bool(const SoakTest&)>& pick) {
  Mix mix(plan.seed, plan.extras);
  // The last test has no successor and is not asked. With 400 tests the loop ends at i = 398,
  // whose successor is soak-399, so the id returned is one of the plan's.
  for (std::uint64_t i = 0; i + 1 < plan.tests; ++i) {
    if (pick(mix.next())) return testId(i + 1);
  }
  ADD_FAILURE() << "the plan has no such test";
  return "";
}

TEST(SoakMixTest, SameSeedSameTestsWhateverTheLength) {
  // A Mix is given no length, only the seed and extras. Two of the same seed are drawn in step and
  // must agree test by test; for the neighbouring seed one differing entry among 200 is enough, as
  // single entries may coincide.
  Mix a(kSeed, true), b(kSeed, true), other(kSeed + 1, true);
  bool differs = false;
  for (int i = 0; i < 200; ++i) {
    SoakTest x = a.next(), y = b.next();
    EXPECT_EQ(x.entry, y.entry);
    EXPECT_EQ(x.verdict, y.verdict);
    differs |= other.next().entry != x.entry;
  }
  EXPECT_TRUE(differs);
  std::uint64_t number = 0;
  EXPECT_TRUE(parseTestId(testId(1234), number));
  EXPECT_EQ(number, 1234u);
  // An id must have one spelling only: no number, a leading zero, trailing text, another prefix
  // and a sign are all refused.
  for (const char* bad : {"soak-", "soak-01", "soak-1x", "test-1", "soak--1"}) {
    EXPECT_FALSE(parseTestId(bad, number)) << bad;
  }
}

TEST(SoakMixTest, HasRequestsAnsweredTwiceAtOnceAndLateOnlyWithExtras) {
  for (bool extras : {true, false}) {
    Mix mix(kSeed, extras);
    int atOnce = 0, late = 0;
    for (int i = 0; i < 2000; ++i) {
      const SoakTest test = mix.next();
      // A second answer requested in the entry and an unsolicited extra message are separate
      // kinds; no test may be both, or a discard could not be put down to one of them.
      EXPECT_FALSE(test.answeredTwice && test.sendsExtra) << test.id;
      if (test.answeredTwice) (test.answeredLate ? late : atOnce) += 1;
      if (test.answeredTwice) {
        EXPECT_NE(test.entry.find("\"twice\":true"), std::string::npos) << test.entry;
      }
      if (test.answeredLate) {
        EXPECT_NE(test.entry.find("\"extraDelayMs\":"), std::string::npos) << test.entry;
      }
    }
    // With extras, 2000 tests must hold both second answers sent at once and late ones; the cases
    // on late answers depend on such tests being there.
    EXPECT_EQ(atOnce > 0 && late > 0, extras) << atOnce << " at once, " << late << " late";
  }
}

/// A test answered twice late, and the first test after it that starts on
/// a new connection (the one after a close or a drop), with nothing else
/// answered twice between them: the first such stretch in the plan.
struct LateStretch {
  // Both are indexes into the plan, counted from 0; `reconnect` is the first test on the new
  // connection, not the one that ended the old.
  std::uint64_t late = 0, reconnect = 0;
};

LateStretch lateStretch(const std::vector<SoakTest>& tests) {
  // For each late test the scan runs to the first test that ends its connection and gives up at
  // another test answered twice. That end must lie at least three tests on, so that the cases have
  // room for shifted verdicts and a discard. With a late test 10, an end at 14 gives {10, 15},
  // while an end at 12 is too near and the search moves on to the next late test.
  for (std::uint64_t i = 0; i < tests.size(); ++i) {
    if (!tests[i].answeredLate) continue;
    for (std::uint64_t k = i + 1; k + 1 < tests.size() && !tests[k].answeredTwice; ++k) {
      if (tests[k].endsConnection && k >= i + 3) return {i, k + 1};
      if (tests[k].endsConnection) break;
    }
  }
  ADD_FAILURE() << "the plan has no such stretch";
  return {};
}

// A late second answer may be taken for the reply to the next request, so each later test is
// judged on the answer before its own until a new connection clears the queue. The checks must
// tolerate this within the stretch and nowhere else, and must still demand one verdict line per
// test.
TEST(SoakChecksTest, LateSecondAnswerMayShiftVerdictsUntilANewConnectionButNotTheLines) {
  const RunPlan plan{kSeed, true, kTests};
  std::vector<SoakTest> tests;
  Mix mix(plan.seed, plan.extras);
  for (std::uint64_t i = 0; i < plan.tests; ++i) tests.push_back(mix.next());
  const LateStretch stretch = lateStretch(tests);
  const std::uint64_t late = stretch.late;
  /// Test `i`'s verdict line with the status of test `from`'s.
  auto shifted = [&](std::uint64_t i, std::uint64_t from) {
    // The source's text after its first ", " is put behind test i's own id. "ID: soak-5, Status:
    // Success, Command: sign" becomes "ID: soak-6, Status: Success, Command: sign (soak-5's)". The
    // suffix makes the line differ from the planned one even when both tests have the same status.
    const std::string& source = tests[from].verdict;
    return "ID: " + tests[i].id + ", " + source.substr(source.find(", ") + 2) + " (" + tests[from].id + "'s)";
  };
  std::map<std::uint64_t, std::string> shiftedToTheEnd;
  // With a late test 10 and a reconnect at 15, tests 11 to 14 each get the verdict of the one
  // before; test 15 keeps its own, as the old answers ended with the connection.
  for (std::uint64_t k = late + 1; k < stretch.reconnect; ++k) shiftedToTheEnd[k] = shifted(k, k - 1);
  const std::string twice =
      "ID: " + tests[late].id + ", Status: Failure, Command: sign, Error: the signer answered twice";
  // A test with a description that fails, in the stretch where answers may
  // shift, for a reason that does not say its description: the list of
  // failures shows the description below the reason.
  std::map<std::uint64_t, std::string> describedFailure;
  // Takes the first described test only, for the loop ends once the map holds an entry.
  // "Cancelled" is not a "Should have failed" reason, so faithfulRecord() lists the description
  // below it.
  for (std::uint64_t k = late + 1; k < stretch.reconnect && describedFailure.empty(); ++k) {
    if (!tests[k].description.empty()) describedFailure[k] = "ID: " + tests[k].id + ", Status: Cancelled, Command: sign";
  }
  // This also ends the test when lateStretch() found nothing: it then returns {0, 0}, the loop
  // above does not run and the map stays empty.
  ASSERT_FALSE(describedFailure.empty()) << "the stretch has no test with a description";
  const std::string describedId = tests[describedFailure.begin()->first].id;
  struct Case {
    const char* what;
    std::map<std::uint64_t, std::string> verdicts;
    std::function<void(Record&)> change;
    const char* check;  // nullptr: passes
  };
  const std::vector<Case> cases = {
      {"the test answered twice fails on it", {{late, twice}}, nullptr, nullptr},
      {"every test up to the new connection is judged on the answer before its own", shiftedToTheEnd,
       [&](Record& r) {
         // The line goes to the end of the log, far from its test's other lines, and the case must
         // still pass: the id in the line ties it to the test, not its position.
         r.detailed.push_back(kPrefix + "Discarded unexpected message from the signer before message ID " +
                              tests[late + 2].id + ": {}");
         // The console must tell of a discard before a request just as the log does; without this
         // line the record would contradict itself and a case meant to pass would fail.
         addUnaskedProblem(r);
       },
       nullptr},
      {"a shift on the new connection", {{stretch.reconnect, shifted(stretch.reconnect, stretch.reconnect - 1)}},
       nullptr, kVerdicts},
      {"a discard where none can be, after the new connection", {},
       [&](Record& r) {
         r.detailed.push_back(kPrefix + "Discarded unexpected message from the signer before message ID " +
                              tests[stretch.reconnect + 1].id + ": {}");
         addUnaskedProblem(r);
       },
       kDiscards},
      {"a failed test with a description", describedFailure, nullptr, nullptr},
      {"a failed test's description missing from the list", describedFailure,
       [&](Record& r) {
         // The description is the line right after its test's failure line. The two leading blanks
         // and the colon keep the search away from the verdict lines, where a comma follows the
         // id.
         r.console.erase(r.console.begin() + static_cast<long>(lineWith(r.console, "  " + describedId + ": ")) + 1);
       },
       kSummary},
      {"a verdict line missing among them", {},
       [&](Record& r) { r.synthetic.erase(r.synthetic.begin() + static_cast<long>(late + 1)); }, kOneVerdictEach},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Record record = faithfulRecord(plan, Found::kAfterTheReply, c.verdicts);
    if (c.change) c.change(record);
    Findings findings = check(plan, record);
    if (c.check == nullptr) {
      EXPECT_TRUE(findings.ok()) << findings.report();
    } else {
      // The named check has to be among those that failed; others may fail too, since one changed
      // line can upset several checks.
      EXPECT_TRUE(findings.failed(c.check)) << "not caught; findings:\n" << findings.report();
    }
  }
}

TEST(SoakChecksTest, FaithfulRecordPasses) {
  for (bool extras : {true, false}) {
    // Both places for an extra message are legitimate outcomes of timing, so the checks must
    // accept either, with the verdicts, notices and totals that go with it.
    for (Found found : {Found::kAfterTheReply, Found::kBeforeTheNextRequest}) {
      const RunPlan plan{kSeed, extras, kTests};
      Findings findings = check(plan, faithfulRecord(plan, found));
      EXPECT_TRUE(findings.ok()) << (extras ? "with" : "without") << " extras, found "
                                 << (found == Found::kAfterTheReply ? "after the reply" : "before the next request")
                                 << ":\n"
                                 << findings.report();
    }
  }
}

TEST(SoakChecksTest, EachFaultIsCaughtByItsCheck) {
  const RunPlan plan{kSeed, true, kTests};
  const std::string afterClose = idAfter(plan, [](const SoakTest& t) { return t.endsConnection; });
  const std::string afterExtra = idAfter(plan, [](const SoakTest& t) { return t.sendsExtra; });
  const std::string withExtra = first(plan, [](const SoakTest& t) { return t.sendsExtra; }).id;
  // This one must pass by itself, because only then do the two outcomes differ: the plain pass
  // when nothing followed the reply, the verdict of a test answered twice when something did.
  const SoakTest passingWithExtra = first(plan, [](const SoakTest& t) { return t.sendsExtra && t.passes; });
  struct Case {
    const char* fault;
    const char* check;
    std::function<void(Record&)> change;
    Found found = Found::kAfterTheReply;
  };
  // Fixed indexes rest on the record's layout: the synthetic log has one line per test, so index 7
  // is soak-7, while the console starts with four heading lines, so index 9 is the verdict of
  // soak-5.
  const std::vector<Case> cases = {
      {"a verdict line missing", kOneVerdictEach,
       [](Record& r) { r.synthetic.erase(r.synthetic.begin() + 7); }},
      {"a verdict line twice", kOneVerdictEach,
       [](Record& r) { r.synthetic.insert(r.synthetic.begin() + 7, r.synthetic[7]); }},
      {"two verdict lines swapped", kOneVerdictEach,
       [](Record& r) { std::swap(r.synthetic[3], r.synthetic[4]); }},
      {"a verdict without its date-time", kOneVerdictEach,
       [](Record& r) { r.synthetic[5] = r.synthetic[5].substr(kPrefix.size()); }},
      {"a verdict line after the last test", kOneVerdictEach,
       [](Record& r) { r.synthetic.push_back(r.synthetic.back()); }},
      {"a wrong verdict", kVerdicts,
       [](Record& r) {
         std::size_t i = lineWith(r.synthetic, "Status: Success,");
         r.synthetic[i].replace(r.synthetic[i].find("Success"), 7, "Failure");
       }},
      {"a wrong error text", kVerdicts,
       [](Record& r) { r.synthetic[lineWith(r.synthetic, ", Error: ")] += "!"; }},
      {"the console missing a verdict", kConsole,
       [](Record& r) { r.console.erase(r.console.begin() + 9); }},
      {"the console without its address", kConsole,
       [](Record& r) { r.console.erase(r.console.begin() + 1); }},
      {"a pass counted as a failure", kSummary,
       [](Record& r) {
         std::size_t i = lineWith(r.console, "Testes passados: ");
         // The text "Testes passados: " is 17 characters long, so the number starts there. One
         // test is moved from passed to failed, say 390 and 10 to 389 and 11: the sum is still
         // 400, and only a comparison with the verdicts shows the fault.
         std::uint64_t passed = std::stoull(r.console[i].substr(17));
         r.console[i] = "Testes passados: " + std::to_string(passed - 1);
         r.console[i + 1] = "Testes com falha: " + std::to_string(kTests - passed + 1);
       }},
      {"totals that do not add up", kSummary,
       [](Record& r) {
         r.console[lineWith(r.console, "Testes com falha: ")] = "Testes com falha: 0";
       }},
      {"a wrong total", kSummary,
       [](Record& r) {
         r.console[lineWith(r.console, "Total de testes: ")] = "Total de testes: 1";
       }},
      {"no summary", kSummary,
       [](Record& r) { r.console.resize(lineWith(r.console, "Total de testes: ") - 1); }},
      {"a failed test missing from the list", kSummary,
       [](Record& r) { r.console.erase(r.console.begin() + lineWith(r.console, "Falhas:") + 1); }},
      {"exit status 0 although tests failed", kExitStatus, [](Record& r) { r.exitStatus = 0; }},
      {"a request sent twice", kOneRequestEach,
       [](Record& r) { r.detailed.insert(r.detailed.begin() + 4, r.detailed[0]); }},
      {"a request not logged", kOneRequestEach,
       [](Record& r) {
         r.detailed.erase(r.detailed.begin() + lineWith(r.detailed, "message ID soak-9:"));
       }},
      {"no reconnect after a close or drop", kReconnects,
       [&](Record& r) {
         // No delimiter is needed after the id: this record's extras are found after their
         // replies, so the first line with "before message ID" is the reconnect that follows the
         // plan's first ended connection.
         r.detailed.erase(r.detailed.begin() +
                          lineWith(r.detailed, "before message ID " + afterClose));
       }},
      {"a reconnect nobody needed", kReconnects,
       [](Record& r) {
         r.detailed.push_back(kPrefix + "Reconnected to " + kUrl + " before message ID soak-2");
       }},
      {"a reconnect that failed", kReconnects,
       [](Record& r) {
         r.detailed.push_back(kPrefix + "Error reconnecting for message ID soak-3: refused");
       }},
      {"an extra message not discarded", kDiscards,
       [&](Record& r) {
         r.detailed.erase(r.detailed.begin() +
                          lineWith(r.detailed,
                                   "Discarded unexpected message from the signer "
                                   "after the response for message ID " +
                                       withExtra + ":"));
       }},
      {"an extra message found neither after its reply nor before the next request", kDiscards,
       [&](Record& r) {
         // This record has its extras before the next request, so with this line gone the log
         // shows the message in neither of the two places where it may turn up.
         r.detailed.erase(r.detailed.begin() +
                          lineWith(r.detailed,
                                   "Discarded unexpected message from the signer "
                                   "before message ID " +
                                       afterExtra + ":"));
       },
       Found::kBeforeTheNextRequest},
      {"an extra message discarded twice", kDiscards,
       [&](Record& r) {
         // The record already has this message after its reply; finding it again before the next
         // request counts one extra message twice.
         r.detailed.push_back(kPrefix + "Discarded unexpected message from the signer before message ID " +
                              afterExtra + ": x");
       }},
      {"a message discarded after a reply that had none after it", kDiscards,
       [](Record& r) {
         r.detailed.push_back(kPrefix +
                              "Discarded unexpected message from the signer after the response for message ID "
                              "soak-0: x");
       }},
      {"a pass although a second answer came after the reply", kVerdicts,
       [&](Record& r) {
         // The log still shows the second answer after the reply, so the plain pass contradicts
         // it. The next case is the reverse: a verdict of answered twice in a record where the
         // message came only before the next request.
         r.synthetic[lineWith(r.synthetic, "ID: " + passingWithExtra.id + ",")] = kPrefix + passingWithExtra.verdict;
       }},
      {"a test failed as answered twice with nothing after its reply", kVerdicts,
       [&](Record& r) {
         r.synthetic[lineWith(r.synthetic, "ID: " + passingWithExtra.id + ",")] =
             kPrefix + passingWithExtra.answeredTwiceVerdict;
       },
       Found::kBeforeTheNextRequest},
      {"a message discarded where none was sent", kDiscards,
       [](Record& r) {
         // No test comes before soak-0, so no earlier extra message can be waiting when its
         // request is sent.
         r.detailed.push_back(
             kPrefix + "Discarded unexpected message from the signer before message ID soak-0: x");
       }},
      {"no warning about unrequested messages", kErrorOutput, [](Record& r) { r.errors.clear(); }},
      {"the warning twice", kErrorOutput, [](Record& r) { r.errors.push_back(r.errors.at(0)); }},
      {"another line on the error output", kErrorOutput,
       [](Record& r) { r.errors.push_back(kPrefix + "Failed to write golden file"); }},
  };
  // Each case starts from a fresh record, so a change cannot hide or cause the finding of another.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault);
    Record record = faithfulRecord(plan, c.found);
    c.change(record);
    Findings findings = check(plan, record);
    EXPECT_TRUE(findings.failed(c.check)) << "not caught; findings:\n" << findings.report();
  }
}

}  // namespace

namespace {

/// Puts `line` on the console right before its last line.
void beforeLastLine(Record& r, const std::string& line) { r.console.insert(r.console.end() - 1, line); }

const std::string kMoreAnswers =
    "Run failed: the signer sent more answers than it was asked for; pairing was not proven from test soak-0 on; see "
    "detailed.log";

TEST(SoakChecksTest, WhatASignerThatAnswersPingsAheadAddsIsCheckedToo) {
  RunPlan ahead{kSeed, true, kTests, /*pingsAhead=*/true};
  RunPlan inOrder{kSeed, true, kTests};
  // The next case claims more answers than requests, which is acceptable only after a late second
  // answer; the plan has to hold one for that case to mean anything.
  ASSERT_TRUE(first(ahead, [](const SoakTest& test) { return test.answeredLate; }).answeredLate);
  struct Case {
    const char* what;
    // A reference, so both plans must outlive the table of cases; they are declared before it in
    // the same test.
    const RunPlan& plan;
    std::function<void(Record&)> change;
    const char* check;  // nullptr: passes
  };
  const std::vector<Case> cases = {
      {"as it runs", ahead, nullptr, nullptr},
      {"more answers than requests after a late second answer", ahead,
       [](Record& r) {
         beforeLastLine(r, kMoreAnswers);
         // The helper puts the problem after the pairing notice, as the last line but one. The
         // swap moves it ahead of the notice, giving the order of a run: problem, notice, closing
         // line.
         std::swap(r.console[r.console.size() - 2], r.console[r.console.size() - 3]);  // before the notice
         r.exitStatus = 1;
       },
       nullptr},
      {"more answers than requests from a signer that answers pings in order", inOrder,
       [](Record& r) { beforeLastLine(r, kMoreAnswers); }, kSummary},
      {"no notice of the pairing not proven", ahead,
       [](Record& r) { r.console.erase(r.console.end() - 2); }, kSummary},
      {"the notice from a signer that answers pings in order", inOrder,
       [](Record& r) {
         // The notice is well formed, but nothing in the plan of a signer that answers pings in
         // order accounts for it.
         beforeLastLine(r, "Pairing not proven for 1 of 1 answered tests: the signer answers pings before it answers "
                           "requests (-correlate or -settle make it provable)");
       },
       kSummary},
      {"no warning that it answers pings ahead", ahead,
       [](Record& r) { r.errors.erase(r.errors.begin()); }, kErrorOutput},
      {"a run problem where there was none", inOrder, [](Record& r) { beforeLastLine(r, kUnaskedProblem); }, kSummary},
      {"another line after the list of failures", inOrder, [](Record& r) { beforeLastLine(r, "Run failed: ?"); },
       kSummary},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Record record = faithfulRecord(c.plan);
    if (c.change) c.change(record);
    Findings findings = check(c.plan, record);
    if (c.check == nullptr) {
      EXPECT_TRUE(findings.ok()) << findings.report();
    } else {
      EXPECT_TRUE(findings.failed(c.check)) << "not caught; findings:\n" << findings.report();
    }
  }
}

}  // namespace
