// The run's end when nothing proved its answers' pairing: how long it waits
// after the last answer, and what it makes of a message then.
#include "requests/run_end.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "config/correlation.h"
#include "scripted_channel.h"
#include "support/memory_sink.h"

namespace {

using namespace std::chrono_literals;
using connection::Clock;
using requests::AnswerTime;
using requests_test::Error;
using requests_test::ErrorKind;
using requests_test::ScriptedChannel;
using testing::ElementsAre;
using testing::IsEmpty;

// A row of the table below. slowest counts seconds in a double, so a row can hold a fraction such
// as 0.2505, while limit holds whole seconds only.
struct WaitCase {
  const char* name;
  std::chrono::duration<double> slowest;
  std::chrono::seconds limit;
  Clock::duration wait;
};

// The wait is the slowest answer doubled, raised to 200ms if shorter and then cut to the limit:
// 150ms gives 300ms, 40ms gives 200ms instead of 80ms, and 400s gives 600s instead of 800s.
TEST(RunEndWaitTest, TwiceTheSlowestAnswerWithinTwoHundredMillisecondsAndTheLimit) {
  const std::vector<WaitCase> cases = {
      {"no answer took any time", 0s, 600s, 200ms},
      {"a fast signer", 40ms, 600s, 200ms},
      {"just at the floor", 100ms, 600s, 200ms},
      {"above the floor", 150ms, 600s, 300ms},
      {"half a second", 500ms, 600s, 1s},
      {"fractions kept", std::chrono::duration<double>(0.2505), 600s, 501ms},
      {"at the limit", 300s, 600s, 600s},
      {"beyond the limit", 400s, 600s, 600s},
      {"a small limit", 5s, 1s, 1s},
      // -timeout takes any whole number of seconds that int64 holds, far
      // beyond what the clock's durations hold.
      {"a limit of centuries", 1s, std::chrono::seconds(std::int64_t{10'000'000'000}), 2s},
      {"the largest limit", 150ms, std::chrono::seconds(std::numeric_limits<std::int64_t>::max()), 300ms},
  };
  for (const WaitCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Both sides are truncated to whole milliseconds, so smaller differences from the
    // floating-point doubling are not compared.
    EXPECT_EQ(std::chrono::duration_cast<std::chrono::milliseconds>(requests::runEndWait(c.slowest, c.limit)),
              std::chrono::duration_cast<std::chrono::milliseconds>(c.wait));
  }
}

// Builds an AnswerTime that counts as an answer; a default-made one, as used in the test below,
// does not.
AnswerTime answered(Clock::time_point at, std::chrono::duration<double> took, bool inOrder) {
  AnswerTime answer;
  answer.answered = true;
  answer.at = at;
  answer.took = took;
  answer.inOrder = inOrder;
  return answer;
}

TEST(AnswersSeenTest, KeepsTheLastAnswerTheSlowestAndWhetherAnyWasOutOfOrder) {
  const Clock::time_point start = Clock::now();
  requests::AnswersSeen seen;
  EXPECT_FALSE(seen.anyOutOfOrder());
  seen.add(answered(start, 300ms, true));
  seen.add(answered(start + 1s, 100ms, true));
  EXPECT_FALSE(seen.anyOutOfOrder());
  // The one answer out of order is followed by one in order, so the flag has to stay set. The
  // slowest answer is the first and the last is the fourth, so neither value can stand in for the
  // other.
  seen.add(answered(start + 2s, 200ms, false));
  seen.add(answered(start + 3s, 50ms, true));
  // A test without an answer changes nothing, whatever it says.
  AnswerTime none;
  // Both values would win if they were counted: start + 10s is later than the last answer and 10s
  // is longer than the slowest.
  none.at = start + 10s;
  none.took = 10s;
  seen.add(none);
  EXPECT_TRUE(seen.anyOutOfOrder());
  EXPECT_EQ(seen.last(), start + 3s);
  EXPECT_EQ(seen.slowest(), std::chrono::duration<double>(300ms));
}

// Two answers are already in when each test starts. The earlier one is the slowest, 400ms, so the
// wait ends 800ms after last_; using the last answer's own 150ms would give 300ms.
class AfterTheLastAnswerTest : public testing::Test {
 protected:
  // A null book stands for a run without correlation, where no message can be tied to a test.
  requests::RunEndMessages await(const requests::CorrelationBook* book = nullptr) {
    return requests::awaitMessagesAfterTheLastAnswer(channel_, settings_, answers_, book, detailed_);
  }
  void SetUp() override {
    settings_.testTimeout = 600s;
    last_ = Clock::now();
    answers_.add(answered(last_ - 1s, 400ms, true));
    answers_.add(answered(last_, 150ms, false));
  }

  ScriptedChannel channel_;
  config::RunSettings settings_;
  requests::AnswersSeen answers_;
  Clock::time_point last_;
  // The sink has to be declared before the logger, because members are initialised in this order
  // and detailed_ is built from it.
  testsupport::MemorySink detailedSink_;
  logging::LineLogger detailed_{detailedSink_};
};

TEST_F(AfterTheLastAnswerTest, NothingFurtherIsNothingFound) {
  const requests::RunEndMessages found = await();
  EXPECT_EQ(found.unattributed, 0);
  EXPECT_THAT(found.lateAnswers, IsEmpty());
  // Twice the slowest answer, from the last one on.
  EXPECT_THAT(channel_.awaitedUntil, ElementsAre(last_ + 800ms));
  EXPECT_EQ(detailedSink_.text, "");
}

TEST_F(AfterTheLastAnswerTest, EveryFurtherMessageIsCountedAndLoggedButBlanks) {
  // The last message ends in a lone lead byte of a UTF-8 sequence. The log line shows U+FFFD, the
  // bytes EF BF BD, in its place.
  channel_.late = {R"({"signature":"late"})", " \n", "not json \xc3"};
  const requests::RunEndMessages found = await();
  EXPECT_EQ(found.unattributed, 2);
  EXPECT_THAT(found.lateAnswers, IsEmpty());
  EXPECT_THAT(detailedSink_.lines(),
              ElementsAre(R"(Discarded unexpected message from the signer after the last answer: {"signature":"late"})",
                          "Discarded unexpected message from the signer after the last answer: not json \xEF\xBF\xBD"));
  // Three waits return the three messages, the blank one included, and a fourth finds nothing.
  EXPECT_EQ(channel_.awaitedUntil.size(), 4u) << "until the wait found nothing more";
  // The deadline stays the same for each wait; a message that arrives does not extend it.
  for (const Clock::time_point until : channel_.awaitedUntil) EXPECT_EQ(until, last_ + 800ms);
}

TEST_F(AfterTheLastAnswerTest, WithCorrelationAMessageWithATestsKeyIsThatTestsAnswer) {
  settings_.correlation = config::compileCorrelation("nonce=nonce").value();
  requests::CorrelationBook book;
  book.record("s1", "T1");
  book.record("s2", "T2");
  // The key 1 comes twice and belongs to T1, and 2 belongs to T2. The key 9 matches no test and
  // the signature message has no nonce, so these two stay unattributed.
  channel_.late = {R"({"nonce":"1"})", R"({"nonce":"9"})", R"({"signature":"x"})", R"({"nonce":"1"})",
                   R"({"nonce":"2"})"};
  const requests::RunEndMessages found = await(&book);
  EXPECT_EQ(found.unattributed, 2);
  // An assertion that stops the test, since the lines below index both entries.
  ASSERT_EQ(found.lateAnswers.size(), 2u);
  EXPECT_EQ(found.lateAnswers[0].testId, "T1");
  EXPECT_EQ(found.lateAnswers[0].count, 2);
  EXPECT_EQ(found.lateAnswers[1].testId, "T2");
  EXPECT_EQ(found.lateAnswers[1].count, 1);
  EXPECT_EQ(detailedSink_.lines().at(0),
            R"(Discarded an answer for message ID T1 that came after the last answer: {"nonce":"1"})");
  EXPECT_EQ(detailedSink_.lines().at(1),
            R"(Discarded unexpected message from the signer after the last answer: {"nonce":"9"})");
}

TEST_F(AfterTheLastAnswerTest, AFailureEndsTheWaitWithItsLine) {
  channel_.late = {"{}"};
  // The queued message is handed out first, and the failure meets the second wait. The message
  // still counts, and no third wait follows.
  channel_.awaitFailure = Error{"read wss://127.0.0.1:65156/signer/: eof", ErrorKind::kConnection};
  const requests::RunEndMessages found = await();
  EXPECT_EQ(found.unattributed, 1);
  EXPECT_THAT(detailedSink_.lines(),
              ElementsAre("Discarded unexpected message from the signer after the last answer: {}",
                          "Error receiving unexpected message after the last answer: read "
                          "wss://127.0.0.1:65156/signer/: eof"));
  EXPECT_EQ(channel_.awaitedUntil.size(), 2u);
}

TEST_F(AfterTheLastAnswerTest, ALostConnectionIsNotAskedForMore) {
  channel_.lost_ = true;
  // A message is queued, so the zero count shows that it was never fetched rather than that there
  // was none.
  channel_.late = {"{}"};
  const requests::RunEndMessages found = await();
  EXPECT_EQ(found.unattributed, 0);
  EXPECT_THAT(channel_.awaitedUntil, IsEmpty());
}

TEST_F(AfterTheLastAnswerTest, AHugeTestTimeLimitStillWaitsTwiceTheSlowestAnswer) {
  // This many seconds would overflow if turned into the clock's finer ticks, so the limit must not
  // be converted or added to a time point before it is compared.
  settings_.testTimeout = std::chrono::seconds(std::numeric_limits<std::int64_t>::max());
  (void)await();
  EXPECT_THAT(channel_.awaitedUntil, ElementsAre(last_ + 800ms));
}

TEST_F(AfterTheLastAnswerTest, TheWaitIsBoundedByTheTestTimeLimit) {
  settings_.testTimeout = 1s;
  // The fixture's answers would wait only 800ms, which is under the 1s limit. An answer of 30s
  // asks for 60s, so here the limit decides.
  requests::AnswersSeen slow;
  slow.add(answered(last_, 30s, false));
  (void)requests::awaitMessagesAfterTheLastAnswer(channel_, settings_, slow, nullptr, detailed_);
  EXPECT_THAT(channel_.awaitedUntil, ElementsAre(last_ + 1s));
}

}  // namespace
