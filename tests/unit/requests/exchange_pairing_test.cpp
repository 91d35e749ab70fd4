// What pairs each answer with its request: the barrier's order, -settle and
// -correlate, as the exchange finds them on a scripted connection, and when
// the answer came, for the wait after the run's last answer.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "config/correlation.h"
#include "config/settings.h"
#include "report/verdict_text.h"
#include "json/reader.h"
#include "report/verdict_tally.h"
#include "requests/correlation.h"
#include "requests/process_and_send.h"
#include "scripted_channel.h"
#include "support/memory_sink.h"
#include "support/temp_dir.h"

namespace {

using namespace std::chrono_literals;
using connection::BarrierOrder;
using connection::Clock;
using requests::Pairing;
using requests_test::Error;
using requests_test::ErrorKind;
using requests_test::ScriptedChannel;
using requests_test::Status;
using testing::ElementsAre;
using testing::IsEmpty;
using Kind = requests::Verdict::Kind;

// Runs requests::ProcessAndSend against a ScriptedChannel and checks how the answer was paired
// with its request, which further messages were counted and for whom, and what was logged. A test
// first scripts the channel and the settings, then calls run(), which sends one request and
// returns the judged result. The fixture's correlation book and log sinks live on between calls of
// run(), so within a test the order of the runs matters. CorrelationTest adds a pair of paths to
// the same fixture, and the last tests check the correlation keys and the book without a channel.
// This constant is the request used when its content does not matter.
constexpr const char* kSign = R"({"command":"sign","type":"text"})";

// Holds all that one exchange needs. googletest builds a new fixture for each test, so nothing
// carries over between tests, but loops within a test must reset the channel and sinks themselves.
class PairingTest : public testing::Test {
 protected:
  /// Runs test `id` with `content` on the channel; its synthetic line goes to syntheticLines().
  requests::JudgedTest run(const std::string& id, const std::string& content = kSign) {
    // A fresh input for each run; only the channel, the settings, the book and the logs are shared
    // between runs.
    requests::ExchangeInput test;
    test.content = content;
    test.messageID = id;
    test.outputDir = outputDir_;
    // The book is handed over only when a correlation is configured. Without one the pointer is
    // null, and pairing rests on the barrier and -settle.
    test.correlations = settings_.correlation ? &book_ : nullptr;
    // Taken just before the call and matched by returnedAt_ just after it, so the two enclose the
    // times that the exchange itself measures.
    sentAt_ = Clock::now();
    requests::JudgedTest judged = requests::ProcessAndSend(channel_, test, settings_, detailed_);
    returnedAt_ = Clock::now();
    // ProcessAndSend is given the detailed log only. The synthetic line is made here from the
    // verdict, which is why each run adds exactly one line to syntheticLines().
    synthetic_.log(report::syntheticLine(judged.verdict));
    return judged;
  }
  // Takes the value without a check, so `paths` must be a correlation that compiles. It has to be
  // called before run(), which looks at the setting to decide on the book.
  void correlate(const char* paths) { settings_.correlation = config::compileCorrelation(paths).value(); }
  std::vector<std::string> detailedLines() const { return detailedSink_.lines(); }
  std::vector<std::string> syntheticLines() const { return syntheticSink_.lines(); }

  // Must stay above outputDir_: members are initialized in the order they are declared, and
  // outputDir_ takes its value from this one.
  testsupport::TempDir dir_;
  const std::string outputDir_ = dir_.path().string();
  ScriptedChannel channel_;
  config::RunSettings settings_;
  // Remembers which test sent which key. It outlives a single run(), so an answer to T1 that comes
  // while T2 runs can still be traced to T1.
  requests::CorrelationBook book_;
  // Declared ahead of the two loggers, which are constructed from these sinks.
  testsupport::MemorySink syntheticSink_, detailedSink_;
  logging::LineLogger synthetic_{syntheticSink_};
  logging::LineLogger detailed_{detailedSink_};
  Clock::time_point sentAt_, returnedAt_;
};

// The barrier.

struct OrderCase {
  // Used as the generated test's name, so it must be unique and contain letters, digits and
  // underscores only.
  const char* name;
  // Copied to the channel before the run, unlike `order` and `pingsAheadEver`, which take effect
  // once the barrier is set.
  bool answersPings;
  BarrierOrder order;    // what the barrier finds once the answer is in
  bool pingsAheadEver;   // some barrier of the connection found its pong first
  std::chrono::milliseconds settle;
  Pairing pairing;
  // Whether the barrier proved the order. In the table it is true only along with kByBarrier: a
  // pairing through -settle rests on waiting, so its rows expect false.
  bool inOrder;
};

// Adds the parameter to PairingTest through WithParamInterface, since TestWithParam would bring in
// a second testing::Test base.
class BarrierPairingTest : public PairingTest, public testing::WithParamInterface<OrderCase> {};

// An order left by the last test must not be used for this one. The channel therefore starts with
// kPongAfterAnswer, the order that would prove the pairing, and changes to the row's own order
// when the barrier is set. Code that looked too early would report kByBarrier for the rows with
// other orders.
TEST_P(BarrierPairingTest, EachAnswerIsPairedAsTheBarrierFoundIt) {
  const OrderCase& c = GetParam();
  channel_.answersPings_ = c.answersPings;
  settings_.settle = c.settle;
  // Until the barrier is set, the connection still tells of the last test's.
  channel_.order = BarrierOrder::kPongAfterAnswer;
  // Called by the channel during run(). It captures by reference, which holds because both `c` and
  // the fixture outlive that call.
  channel_.onBarrier = [&] {
    channel_.order = c.order;
    channel_.pingsAhead = c.pingsAheadEver;
  };
  channel_.queue(R"({"signature":"abc"})");
  const requests::JudgedTest judged = run("T1");
  EXPECT_EQ(judged.verdict.kind, Kind::kSuccess);
  EXPECT_EQ(judged.verdict.pairing, c.pairing);
  // Only these two kinds count as unproven. A pairing through the barrier, -settle or correlation
  // does not, so the flag must follow the pairing and not `inOrder`, which is false for kBySettle
  // too.
  EXPECT_EQ(judged.verdict.pairingUnproven(),
            c.pairing == Pairing::kUnprovenPingsAhead || c.pairing == Pairing::kUnprovenNoPings);
  EXPECT_TRUE(judged.answer.answered);
  EXPECT_EQ(judged.answer.inOrder, c.inOrder);
}

// The rows show which evidence wins. A pong after the answer proves the order unless pings were
// ever answered ahead; then even a good order gives kUnprovenPingsAhead. No pong, or no ping sent
// at all, gives kUnprovenNoPings. A 50 ms settle turns each of these unproven cases into
// kBySettle, but leaves kByBarrier alone.
INSTANTIATE_TEST_SUITE_P(
    Orders, BarrierPairingTest,
    testing::Values(
        OrderCase{"PongAfterTheAnswer", true, BarrierOrder::kPongAfterAnswer, false, 0ms, Pairing::kByBarrier, true},
        OrderCase{"PongFirst", true, BarrierOrder::kPongFirst, true, 0ms, Pairing::kUnprovenPingsAhead, false},
        // Once a signer was seen answering a ping first, no later pong proves an order.
        OrderCase{"PongAfterTheAnswerOfASignerSeenAnsweringPingsFirst", true, BarrierOrder::kPongAfterAnswer, true,
                  0ms, Pairing::kUnprovenPingsAhead, false},
        OrderCase{"NoPings", false, BarrierOrder::kNoPings, false, 0ms, Pairing::kUnprovenNoPings, false},
        OrderCase{"NoPingBehindTheRequest", true, BarrierOrder::kNoBarrier, false, 0ms, Pairing::kUnprovenNoPings,
                  false},
        OrderCase{"PongFirstWithSettle", true, BarrierOrder::kPongFirst, true, 50ms, Pairing::kBySettle, false},
        OrderCase{"NoPingsWithSettle", false, BarrierOrder::kNoPings, false, 50ms, Pairing::kBySettle, false},
        OrderCase{"NoPingBehindTheRequestWithSettle", true, BarrierOrder::kNoBarrier, false, 50ms,
                  Pairing::kBySettle, false},
        // -settle adds a wait; the barrier's proof stands.
        OrderCase{"PongAfterTheAnswerWithSettle", true, BarrierOrder::kPongAfterAnswer, false, 50ms,
                  Pairing::kByBarrier, true}),
    [](const testing::TestParamInfo<OrderCase>& info) { return info.param.name; });

// The channel reports the good order before and after the barrier call, so the failed result of
// that call is the only sign that no barrier exists. The order must be ignored then, and the
// answer counts as unproven.
TEST_F(PairingTest, ABarrierThatCouldNotBeSetProvesNothing) {
  channel_.onBarrier = [&] { channel_.order = BarrierOrder::kPongAfterAnswer; };
  channel_.order = BarrierOrder::kPongAfterAnswer;  // as an earlier test left it
  // Only setting the barrier fails. The answer is still queued and gets read, so there is
  // something to pair.
  channel_.barrierResult = Error{"write: the connection is closed", ErrorKind::kConnection};
  channel_.queue("{}");
  const requests::JudgedTest judged = run("T1");
  EXPECT_EQ(judged.verdict.pairing, Pairing::kUnprovenNoPings);
  EXPECT_FALSE(judged.answer.inOrder);
}

// Five ways to end without a usable answer. The pairing must be kNoAnswer in each, which is not
// the same as unproven: a run that warns about unproven pairings should not count these tests.
TEST_F(PairingTest, ATestWithoutAnAnswerHasNothingToPair) {
  struct Case {
    const char* name;
    // A plain function pointer, so the lambdas below cannot capture and get the channel as an
    // argument.
    void (*arrange)(ScriptedChannel&);
    const char* content;
  };
  // A message that is not JSON counts as no answer, although something was received. The request
  // "[1]" needs no scripting, since it is an array and not an object.
  const std::vector<Case> cases = {
      {"timeout", [](ScriptedChannel& c) { c.queueFailure(Error{"read: timeout", ErrorKind::kTimeout}); }, kSign},
      {"connection lost", [](ScriptedChannel& c) { c.queueFailure(Error{"read: eof", ErrorKind::kConnection}); },
       kSign},
      {"not JSON", [](ScriptedChannel& c) { c.queue("oops"); }, kSign},
      {"unreadable request", [](ScriptedChannel&) {}, "[1]"},
      {"send failed", [](ScriptedChannel& c) { c.sendResult = Error{"write: eof", ErrorKind::kConnection}; }, kSign},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new channel for each case, so that a queued failure or a failed send result of one case
    // does not reach the next.
    channel_ = ScriptedChannel();
    // Pings answered ahead would make any real answer kUnprovenPingsAhead, so kNoAnswer below
    // shows that the channel's order was not consulted for these tests.
    channel_.order = BarrierOrder::kPongFirst;
    channel_.pingsAhead = true;
    c.arrange(channel_);
    const requests::JudgedTest judged = run("T1", c.content);
    EXPECT_FALSE(judged.verdict.passed());
    EXPECT_EQ(judged.verdict.pairing, Pairing::kNoAnswer);
    EXPECT_FALSE(judged.verdict.pairingUnproven());
    EXPECT_FALSE(judged.answer.answered);
    EXPECT_FALSE(judged.answer.inOrder);
  }
}

// The answer itself arrives, and the failure hits the reading that follows it. The verdict becomes
// a timeout, yet `answered` stays true, and the pairing is unproven rather than kNoAnswer.
TEST_F(PairingTest, AnAnswerWhoseBarrierNeverEndedIsNotInOrder) {
  // The pong never came by the deadline: more could still come for it.
  channel_.queue("{}");
  // Met after the queued answer has been read, while the exchange looks for further messages ahead
  // of the pong.
  channel_.surplusFailure = Error{"read: timeout", ErrorKind::kTimeout};
  const requests::JudgedTest judged = run("T1");
  EXPECT_EQ(judged.verdict.kind, Kind::kTimeout);
  EXPECT_TRUE(judged.answer.answered);
  EXPECT_FALSE(judged.answer.inOrder);
  EXPECT_TRUE(judged.verdict.pairingUnproven());
}

// The exact times cannot be known, so they are checked against the bounds that run() took. The
// comparisons allow equality because the clock may not advance between two readings.
TEST_F(PairingTest, TheAnswerTimeSpansTheRequestSentToTheAnswerRead) {
  channel_.queue("{}");
  const requests::JudgedTest judged = run("T1");
  ASSERT_TRUE(judged.answer.answered);
  EXPECT_GE(judged.answer.at, sentAt_);
  EXPECT_LE(judged.answer.at, returnedAt_);
  EXPECT_GE(judged.answer.took.count(), 0);
  // The time taken cannot exceed the length of the whole call, which also includes judging and
  // logging.
  EXPECT_LE(judged.answer.took, returnedAt_ - sentAt_);
}

// -settle.

TEST_F(PairingTest, WithoutSettleNothingWaitsAfterTheAnswer) {
  // A message that would only be found by waiting. It must still be there afterwards, which shows
  // that with no settle time nobody looked for it.
  channel_.late = {R"({"late":true})"};
  channel_.queue("{}");
  EXPECT_TRUE(run("T1").verdict.passed());
  EXPECT_THAT(channel_.awaitedUntil, IsEmpty());
  EXPECT_EQ(channel_.late.size(), 1u);
}

// Uses an order that proves nothing, so that kBySettle can only come from the wait that ended
// quietly.
TEST_F(PairingTest, SettleWaitsItsTimeAfterTheAnswerAndFindsNothing) {
  settings_.settle = 400ms;
  channel_.order = BarrierOrder::kPongFirst;
  channel_.pingsAhead = true;
  channel_.queue("{}");
  const requests::JudgedTest judged = run("T1");
  EXPECT_EQ(judged.verdict.kind, Kind::kSuccess);
  EXPECT_EQ(judged.verdict.pairing, Pairing::kBySettle);
  ASSERT_EQ(channel_.awaitedUntil.size(), 1u);
  // The window is counted from the moment the answer was read, not from when the wait began, so
  // time spent in between does not lengthen it.
  EXPECT_EQ(channel_.awaitedUntil[0], judged.answer.at + 400ms);
  EXPECT_THAT(syntheticLines(), ElementsAre("ID: T1, Status: Success, Command: sign"));
}

// A second answer inside the window makes the test fail even though its first answer was good. It
// is charged to this test as surplus and not as unasked.
TEST_F(PairingTest, AMessageWithinTheSettleTimeIsTheTestsSecondAnswer) {
  settings_.settle = 400ms;
  channel_.order = BarrierOrder::kPongFirst;
  channel_.pingsAhead = true;
  channel_.queue(R"({"signature":"first"})");
  // The blank message is passed over: two messages come, but surplusMessages is 1 and the text
  // speaks of 2 messages including the first answer.
  channel_.late = {"\n", R"({"signature":"second"})"};
  const requests::JudgedTest judged = run("T1");
  EXPECT_EQ(judged.verdict.kind, Kind::kMoreThanOneAnswer);
  EXPECT_EQ(judged.verdict.surplusMessages, 1);
  EXPECT_EQ(judged.verdict.unaskedMessages, 0);
  EXPECT_THAT(syntheticLines(),
              ElementsAre("ID: T1, Status: Failure, Command: sign, Error: the signer answered with 2 messages, not one"));
  EXPECT_EQ(detailedLines().back(),
            R"(Discarded unexpected message from the signer after the response for message ID T1: {"signature":"second"})");
  // It went on waiting until the window closed.
  EXPECT_EQ(channel_.awaitedUntil.size(), 3u);
  // The next test starts clean.
  channel_.queue("{}");
  EXPECT_TRUE(run("T2").verdict.passed());
}

// Adding such a duration to a time point overflows, and a wrapped deadline would lie in the past
// and end the wait at once. The deadline is held at the clock's largest value instead.
TEST_F(PairingTest, ASettleTimeBeyondTheClockWaitsToItsEndRatherThanWrapping) {
  // -settle takes any whole number of milliseconds that int64 holds.
  settings_.settle = std::chrono::milliseconds(std::numeric_limits<std::int64_t>::max());
  channel_.queue("{}");
  EXPECT_TRUE(run("T1").verdict.passed());
  EXPECT_THAT(channel_.awaitedUntil, ElementsAre(Clock::time_point::max()));
}

// With no answer there is no moment to count the window from and nothing to prove, so a timed-out
// test must not cost the settle time on top.
TEST_F(PairingTest, SettleDoesNotWaitAfterATestWithoutAnAnswer) {
  settings_.settle = 400ms;
  channel_.queueFailure(Error{"read: timeout", ErrorKind::kTimeout});
  EXPECT_EQ(run("T1").verdict.kind, Kind::kTimeout);
  EXPECT_THAT(channel_.awaitedUntil, IsEmpty());
}

// The answer was complete before the connection failed, so the verdict stays a success. The
// failure goes to the detailed log, and the channel is marked as lost for whoever would use it
// next.
TEST_F(PairingTest, AConnectionThatFailsWithinTheSettleTimeIsLoggedAndTheAnswerStands) {
  settings_.settle = 400ms;
  channel_.queue("{}");
  channel_.awaitFailure = Error{"read wss://127.0.0.1:65156/signer/: eof", ErrorKind::kConnection};
  const requests::JudgedTest judged = run("T1");
  EXPECT_EQ(judged.verdict.kind, Kind::kSuccess);
  EXPECT_EQ(detailedLines().back(),
            "Error receiving unexpected message after the response for message ID T1: read "
            "wss://127.0.0.1:65156/signer/: eof");
  EXPECT_TRUE(channel_.lost());
}

// -correlate.

class CorrelationTest : public PairingTest {
 protected:
  // The path on the left is looked up in the request and the one on the right in the answer. Tests
  // in this class thus pair by value unless they change the setting.
  void SetUp() override { correlate("meta.nonce=echo.nonce"); }
  // `nonce` is pasted in as raw JSON, so the caller picks its type: "\"n1\"" makes a string and
  // "1" a number.
  static std::string request(const std::string& nonce) {
    return R"({"command":"sign","type":"text","meta":{"nonce":)" + nonce + "}}";
  }
};

// The pings are scripted as useless for proving an order, and the matching value still gives
// kByCorrelation, so correlation outranks the barrier.
TEST_F(CorrelationTest, AnAnswerThatCarriesTheRequestsValueIsItsOwnWhateverThePings) {
  channel_.order = BarrierOrder::kPongFirst;
  channel_.pingsAhead = true;
  channel_.queue(R"({"echo":{"nonce":"n1"},"signature":"abc"})");
  const requests::JudgedTest judged = run("T1", request("\"n1\""));
  EXPECT_EQ(judged.verdict.kind, Kind::kSuccess);
  EXPECT_EQ(judged.verdict.pairing, Pairing::kByCorrelation);
  EXPECT_THAT(judged.lateAnswers, IsEmpty());
  // The key is the value with a letter in front for its type: the string n1 is filed under "sn1".
  // The entry remains after the test has passed, as later answers may still carry it.
  ASSERT_NE(book_.sender("sn1"), nullptr);
  EXPECT_EQ(*book_.sender("sn1"), "T1");
}

// T1's stray answer is a good one and T2's own is an error, so judging T2 by the wrong message
// would turn its failure into a success.
TEST_F(CorrelationTest, AnEarlierTestsAnswerIsThatTestsAndThisOneIsJudgedOnItsOwn) {
  channel_.queue(R"({"echo":{"nonce":1},"signature":"one"})");
  ASSERT_TRUE(run("T1", request("1")).verdict.passed());
  // T1's second answer comes first, then T2's own, an error.
  channel_.queue(R"({"echo":{"nonce":1},"signature":"one again"})");
  // The request sent 2 and the answer carries 2.0. They must match as numbers, though the log
  // further down still shows 2.0 as it was received.
  channel_.queue(R"({"echo":{"nonce":2.0},"error":"refused"})");
  // Drops the deadline noted for T1's run, so that the count after the next run is T2's alone.
  channel_.readDeadlines.clear();
  const requests::JudgedTest judged = run("T2", request("2"));
  EXPECT_EQ(channel_.readDeadlines.size(), 1u) << "the reading goes on within the test's one deadline";
  EXPECT_EQ(judged.verdict.kind, Kind::kFailure);
  EXPECT_EQ(judged.verdict.error, "refused");
  EXPECT_EQ(judged.verdict.pairing, Pairing::kByCorrelation);
  EXPECT_EQ(judged.verdict.unaskedMessages, 0);
  EXPECT_EQ(judged.verdict.surplusMessages, 0);
  ASSERT_EQ(judged.lateAnswers.size(), 1u);
  // The late answer is reported in T2's result under T1's id. It changes neither T2's counts nor
  // the synthetic line that T1 already has.
  EXPECT_EQ(judged.lateAnswers[0].testId, "T1");
  EXPECT_EQ(judged.lateAnswers[0].count, 1);
  EXPECT_THAT(syntheticLines(), ElementsAre("ID: T1, Status: Success, Command: sign",
                                            "ID: T2, Status: Failure, Command: sign, Error: refused"));
  const std::vector<std::string> lines = detailedLines();
  EXPECT_THAT(lines, testing::Contains("Discarded an answer for message ID T1 that came while message ID T2 ran: "
                                       "map[echo:map[nonce:1] signature:one again]"));
  EXPECT_EQ(lines.back(), "Received response for message ID T2: map[echo:map[nonce:2.0] error:refused]");
}

// Adds up late answers over all the places where a message can turn up during a test. T1 has one
// waiting before the request and one in the queue, T2 has one in the queue and one after the
// answer, so each comes to 2.
TEST_F(CorrelationTest, EarlierAnswersAreCountedPerTestWhereverTheyCome) {
  // Each of these tests uses its own id as the nonce, which makes the sender of every later
  // message easy to read off.
  for (const char* id : {"T1", "T2"}) {
    channel_.queue(std::string(R"({"echo":{"nonce":")") + id + R"("}})");
    ASSERT_TRUE(run(id, request(std::string("\"") + id + "\"")).verdict.passed());
  }
  // Before T3's request, while it waits for its answer, and after it.
  channel_.waiting = {R"({"echo":{"nonce":"T1"}})"};
  channel_.queue(R"({"echo":{"nonce":"T2"}})");
  channel_.queue(R"({"echo":{"nonce":"T1"}})");
  channel_.queue(R"({"echo":{"nonce":"T3"}})");
  // Found between T3's answer and the pong, where a message without a known sender would be
  // charged to T3 as surplus.
  channel_.surplus = {R"({"echo":{"nonce":"T2"}})"};
  const requests::JudgedTest judged = run("T3", request("\"T3\""));
  EXPECT_EQ(judged.verdict.kind, Kind::kSuccess);
  EXPECT_EQ(judged.verdict.unaskedMessages, 0);
  EXPECT_EQ(judged.verdict.surplusMessages, 0) << "an earlier test's answer is no second answer of this one";
  ASSERT_EQ(judged.lateAnswers.size(), 2u);
  EXPECT_EQ(judged.lateAnswers[0].testId, "T1");
  EXPECT_EQ(judged.lateAnswers[0].count, 2);
  EXPECT_EQ(judged.lateAnswers[1].testId, "T2");
  EXPECT_EQ(judged.lateAnswers[1].count, 2);
}

// A key that is not in the book belongs to no test, so the message is counted and logged, and
// reading goes on until the test's own answer comes. It neither fails the test nor appears among
// the late answers.
TEST_F(CorrelationTest, AnAnswerWithAKeyNoTestSentIsUnaskedAndTheTestWaitsOn) {
  channel_.queue(R"({"echo":{"nonce":"stranger"}})");
  channel_.queue(R"({"echo":{"nonce":"n1"}})");
  const requests::JudgedTest judged = run("T1", request("\"n1\""));
  EXPECT_EQ(judged.verdict.kind, Kind::kSuccess);
  EXPECT_EQ(judged.verdict.unaskedMessages, 1);
  EXPECT_THAT(judged.lateAnswers, IsEmpty());
  EXPECT_THAT(detailedLines(),
              testing::Contains("Discarded unexpected message from the signer while message ID T1 ran: "
                                "map[echo:map[nonce:stranger]]"));
}

// A further message is charged to the running test by default: its own value, no value and
// unreadable text all count as surplus. Only a value that points elsewhere clears the test, and
// where the message was found, before the pong or within -settle, makes no difference.
TEST_F(CorrelationTest, AFurtherMessageIsThisTestsSecondAnswerOnlyWhenNothingProvesItAnothers) {
  struct Case {
    const char* name;
    bool settle;          // found within -settle rather than before the barrier's pong
    const char* further;  // what came after the answer
    int surplus;          // counted as this test's
    int unasked;          // counted as nobody's
  };
  const std::vector<Case> cases = {
      {"its own value again", false, R"({"echo":{"nonce":"n1"}})", 1, 0},
      {"no value", false, R"({"error":"late"})", 1, 0},
      {"not JSON", false, "oops", 1, 0},
      {"a value no test sent", false, R"({"echo":{"nonce":"stranger"}})", 0, 1},
      {"its own value again, within -settle", true, R"({"echo":{"nonce":"n1"}})", 1, 0},
      {"a value no test sent, within -settle", true, R"({"echo":{"nonce":"stranger"}})", 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The channel is replaced for each case, but the book is not. Each round simply records the
    // same key for T1 again.
    channel_ = ScriptedChannel();
    settings_.settle = c.settle ? std::chrono::milliseconds(100) : std::chrono::milliseconds(0);
    channel_.queue(R"({"echo":{"nonce":"n1"}})");
    (c.settle ? channel_.late : channel_.surplus).push_back(c.further);
    const requests::JudgedTest judged = run("T1", request("\"n1\""));
    EXPECT_EQ(judged.verdict.surplusMessages, c.surplus);
    EXPECT_EQ(judged.verdict.unaskedMessages, c.unasked);
    // Surplus alone decides: an unasked message is counted, but the verdict still passes.
    EXPECT_EQ(judged.verdict.passed(), c.surplus == 0);
    EXPECT_THAT(judged.lateAnswers, IsEmpty());
  }
}

// An answer that cannot be matched is not accepted as the test's own. The verdict is a failure
// with pairing kNoAnswer, even though a readable message came.
TEST_F(CorrelationTest, AnAnswerWithoutTheValueFailsTheTest) {
  struct Case {
    const char* name;
    const char* answer;
    const char* rendering;
  };
  // A key needs a plain value, so an object or an array at the right path is as good as nothing
  // there. A null answer has no members at all and is rendered as an empty map.
  const std::vector<Case> cases = {
      {"no such key", R"({"signature":"abc"})", "map[signature:abc]"},
      {"an object there", R"({"echo":{"nonce":{"v":1}}})", "map[echo:map[nonce:map[v:1]]]"},
      {"an array there", R"({"echo":{"nonce":[1]}})", "map[echo:map[nonce:[1]]]"},
      {"null answer", "null", "map[]"},
  };
  const std::string cause = "the answer does not carry meta.nonce's value at echo.nonce";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    channel_ = ScriptedChannel();
    // The sinks keep their text between rounds, and the checks below expect exactly one synthetic
    // and two detailed lines.
    detailedSink_.text.clear();
    syntheticSink_.text.clear();
    channel_.queue(c.answer);
    const requests::JudgedTest judged = run("T1", request("\"n1\""));
    EXPECT_EQ(judged.verdict.kind, Kind::kFailure);
    EXPECT_EQ(judged.verdict.cause, cause);
    EXPECT_EQ(report::verdictText(judged.verdict).reason, "Failure: " + cause);
    EXPECT_EQ(judged.verdict.pairing, Pairing::kNoAnswer);
    // The cause is left out of the synthetic line, as it is not an error text that the signer
    // sent. It reaches the reason, the detailed log and the verdict's detail.
    EXPECT_THAT(syntheticLines(), ElementsAre("ID: T1, Status: Failure, Command: sign"));
    const std::string line = "Error receiving response for message ID T1: " + cause + ": " + c.rendering;
    EXPECT_THAT(detailedLines(), ElementsAre(testing::StartsWith("Sending request for message ID T1: "), line));
    EXPECT_EQ(judged.verdict.detail, line);
  }
}

// Three places treat the same large answer differently: the log keeps all of it, the verdict a
// shortened form, and the evidence shows it as the response although it was not accepted.
TEST_F(CorrelationTest, AHugeAnswerWithoutTheValueIsLoggedWholeButKeptShortAndShownAsReceived) {
  // Needed for judged.evidence to be checked further down.
  settings_.keepEvidence = true;
  // 1 << 20 is 1,048,576 characters, far above the 65,536 bytes that the check on the detail
  // allows.
  const std::string signature(1 << 20, 'A');
  channel_.queue(R"({"signature":")" + signature + R"("})");
  const requests::JudgedTest judged = run("T1", request("\"n1\""));
  EXPECT_EQ(judged.verdict.kind, Kind::kFailure);
  EXPECT_THAT(detailedLines().back(), testing::EndsWith(": map[signature:" + signature + "]"));
  // The verdict lives to the end of the run: it keeps the start of the answer.
  EXPECT_LT(judged.verdict.detail.size(), std::size_t{64 * 1024});
  EXPECT_THAT(judged.verdict.detail, testing::HasSubstr("(cut: "));
  // The report shows the answer that came, not that none came.
  ASSERT_NE(judged.evidence, nullptr);
  ASSERT_TRUE(judged.evidence->response.has_value());
  EXPECT_THAT(*judged.evidence->response, testing::HasSubstr("\"signature\": \"AAAA"));
}

// Without a value in the request no answer could ever be matched, so the test fails up front
// instead of waiting for its time limit. The three requests lack the key, have an array in its
// place, or are null altogether.
TEST_F(CorrelationTest, ARequestWithoutTheValueFailsBeforeAnythingIsSent) {
  for (const char* content : {kSign, R"({"command":"sign","meta":{"nonce":[1]}})", "null"}) {
    SCOPED_TRACE(content);
    channel_ = ScriptedChannel();
    detailedSink_.text.clear();
    syntheticSink_.text.clear();
    // An answer is made available on purpose: zero reads shows that it was left alone, not that
    // there was nothing to read.
    channel_.queue("{}");
    const requests::JudgedTest judged = run("T1", content);
    EXPECT_EQ(judged.verdict.kind, Kind::kFailure);
    EXPECT_EQ(judged.verdict.cause, "the request has no value at meta.nonce to pair its answer with (-correlate)");
    EXPECT_THAT(channel_.sent, IsEmpty());
    EXPECT_EQ(channel_.reads, 0);
    EXPECT_EQ(detailedLines().back(),
              "Error correlating message ID T1: the request has no value at meta.nonce to pair its answer with "
              "(-correlate)");
    EXPECT_EQ(syntheticLines().size(), 1u);
    EXPECT_EQ(judged.verdict.pairing, Pairing::kNoAnswer);
  }
  EXPECT_EQ(book_.sender("sn1"), nullptr);
}

// A request that never got out cannot be answered. If its key stayed in the book, a later message
// with that value would be reported as a late answer of T1 instead of an unasked one.
TEST_F(CorrelationTest, ATestWhoseSendFailedLeavesNoKeyInTheBook) {
  channel_.sendResult = Error{"write: eof", ErrorKind::kConnection};
  EXPECT_FALSE(run("T1", request("\"n1\"")).verdict.passed());
  EXPECT_EQ(book_.sender("sn1"), nullptr);
}

// The key of a value.

/// `text` read as an answer is (numbers keep their text).
json::MaybeObject answerOf(const std::string& text) {
  // Serves the whole text in a single piece. A second call returns an error, so incomplete JSON
  // ends in a failure and does not ask for more forever.
  struct Whole : json::ByteSource {
    std::string text;
    bool given = false;
    common::Status readMore(std::string& out) override {
      if (given) return Error{"no more", ErrorKind::kConnection};
      given = true;
      // Appends to `out` instead of replacing it, as the reader may already hold unread bytes
      // there.
      out += text;
      return Status();
    }
  } source;
  source.text = text;
  return json::readResponse(source).value();
}

// One value as it is sent and as it comes back. The two sides go through different parsers, so
// they may hold the same number in different forms.
struct KeyCase {
  const char* name;
  const char* request;  // read as requests are (numbers as doubles)
  const char* answer;   // read as answers are (numbers as their text)
  bool same;
};

// Keys must ignore how a number is written but not its type or the case of a text. Thus 1000 and
// 1E3 give one key, as do 2 and 2.0, while the number 1 and the text "1" give two.
TEST(CorrelationKeyTest, ValuesTheSignerWouldEchoAsTheSameKeyAlike) {
  const std::vector<KeyCase> cases = {
      {"same text", R"({"id":"abc"})", R"({"id":"abc"})", true},
      {"other text", R"({"id":"abc"})", R"({"id":"abd"})", false},
      {"text and its case", R"({"id":"abc"})", R"({"id":"ABC"})", false},
      {"number written otherwise", R"({"id":1.50})", R"({"id":1.5})", true},
      {"number with an exponent", R"({"id":1000})", R"({"id":1E3})", true},
      {"integer and decimal", R"({"id":2})", R"({"id":2.0})", true},
      {"other number", R"({"id":1})", R"({"id":2})", false},
      {"number and its text", R"({"id":1})", R"({"id":"1"})", false},
      {"true", R"({"id":true})", R"({"id":true})", true},
      {"true and its text", R"({"id":true})", R"({"id":"true"})", false},
      {"null and its text", R"({"id":null})", R"({"id":"null"})", false},
      {"null", R"({"id":null})", R"({"id":null})", true},
  };
  const config::ResponsePath path = config::compileResponsePath("id").value();
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<std::string> sent = requests::correlationKey(json::readRequest(c.request).value(), path);
    const std::optional<std::string> echoed = requests::correlationKey(answerOf(c.answer), path);
    // Every row has a key on both sides, the null rows included: a null at the path is a value
    // that can be matched, unlike a missing one. Stopping here also guards the dereferences that
    // follow.
    ASSERT_TRUE(sent.has_value());
    ASSERT_TRUE(echoed.has_value());
    EXPECT_EQ(*sent == *echoed, c.same) << *sent << " / " << *echoed;
  }
}

// Covers each way to miss a.b: no a, an a that is not an object, an a without b, and a b that is
// an object or an array, even an empty one. A null document behaves like an empty object.
TEST(CorrelationKeyTest, NoKeyWhereThePathReachesNoPlainValue) {
  const config::ResponsePath path = config::compileResponsePath("a.b").value();
  for (const char* text : {R"({})", R"({"a":1})", R"({"a":{"c":1}})", R"({"a":{"b":{}}})", R"({"a":{"b":[]}})",
                           "null"}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(requests::correlationKey(json::readRequest(text).value(), path), std::nullopt);
  }
  // Shows that the path itself works, so the misses above are due to the texts. The key of the
  // string x is "sx".
  EXPECT_EQ(requests::correlationKey(json::readRequest(R"({"a":{"b":"x"}})").value(), path), "sx");
}

// Recording a key again replaces its sender and leaves other keys alone. When two tests send the
// same value, an answer that carries it therefore counts for the later one.
TEST(CorrelationBookTest, AKeyBelongsToTheTestThatSentItLast) {
  requests::CorrelationBook book;
  // An unknown key gives a null pointer, so callers must check the result before they read the id.
  EXPECT_EQ(book.sender("s1"), nullptr);
  book.record("s1", "T1");
  book.record("s2", "T2");
  book.record("s1", "T3");
  ASSERT_NE(book.sender("s1"), nullptr);
  EXPECT_EQ(*book.sender("s1"), "T3");
  EXPECT_EQ(*book.sender("s2"), "T2");
}

}  // namespace
