// The exchange of one test against a scripted channel: every line it writes,
// in order, for every way a test can end.
#include "requests/process_and_send.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <functional>
#include <optional>
#include <utility>

#include "config/response_paths.h"
#include "config/settings.h"
#include "golden/file_names.h"
#include "report/verdict_tally.h"
#include "requests/evidence.h"
#include "support/capture.h"
#include "support/memory_sink.h"
#include "support/native_path.h"
#include "support/temp_dir.h"
#include "scripted_channel.h"

namespace {

using common::Error;
using common::ErrorKind;
using common::Status;
using requests_test::ScriptedChannel;
using testing::ElementsAre;
using testing::IsEmpty;

/// Runs one exchange and writes its verdict's synthetic line to `synthetic`,
/// as the run's reporting does. Returns the judged test.
requests::JudgedTest exchangeOn(connection::MessageChannel& channel, std::string_view content,
                             logging::LineLogger& synthetic, logging::LineLogger& detailed,
                             const std::string& id = "T1", const std::string& outputDir = "",
                             bool expectedToFail = false, const std::string& description = "",
                             bool keepEvidence = false) {
  requests::ExchangeInput test;
  test.content = content;
  test.messageID = id;
  test.outputDir = outputDir;
  test.expectedToFail = expectedToFail;
  test.description = description;
  config::RunSettings settings;
  settings.keepEvidence = keepEvidence;
  // ProcessAndSend gets only the detailed logger. The synthetic line is built afterwards from the
  // verdict it returns, so a check on that line covers both the judging and the turning of the
  // verdict into text.
  requests::JudgedTest judged = requests::ProcessAndSend(channel, test, settings, detailed);
  synthetic.log(report::syntheticLine(judged.verdict));
  return judged;
}

// Holds one scripted channel and one pair of logs for a whole test. Several sends in a test share
// them, so messages left in the channel, a lost connection and earlier log lines carry over to the
// next send.
class ProcessAndSendTest : public testing::Test {
 protected:
  // Runs one exchange on the shared channel with the temporary directory as output directory, so
  // signed files land in dir_. It returns whether the verdict passed. The verdict and evidence
  // members hold the outcome of the latest send only, so a test reads them before it sends again.
  bool send(std::string_view content, const std::string& id = "T1", bool expectedToFail = false,
            const std::string& description = "") {
    requests::JudgedTest judged = exchangeOn(channel_, content, synthetic_, detailed_, id, dir_.path().string(),
                                             expectedToFail, description, keepEvidence_);
    verdict_ = std::move(judged.verdict);
    evidence_ = std::move(judged.evidence);
    return verdict_.passed();
  }
  std::vector<std::string> syntheticLines() const { return syntheticSink_.lines(); }
  std::vector<std::string> detailedLines() const { return detailedSink_.lines(); }

  testsupport::TempDir dir_;
  ScriptedChannel channel_;
  // The sinks must stay declared above the loggers. Members are constructed in the order of their
  // declaration, and each logger is built from its sink.
  testsupport::MemorySink syntheticSink_, detailedSink_;
  logging::LineLogger synthetic_{syntheticSink_};
  logging::LineLogger detailed_{detailedSink_};
  requests::Verdict verdict_;
  std::shared_ptr<const requests::Evidence> evidence_;
  // Read anew at each send, so a test can switch it on between two exchanges on the same channel.
  bool keepEvidence_ = false;
};

// The keys are already in sorted order and without blanks, so the wire form of this request is the
// same text. The type makes the signed file of message T1 come out as T1.pdf.
constexpr const char* kSignPdf = R"({"command":"sign","type":"pdf"})";

// One response and what it must be judged as. The case runs as a test of its own with a fresh
// fixture, so its one queued response is the only one in the channel.
struct VerdictCase {
  // Becomes the suffix of the generated test's name, so it must be unique in the list and made of
  // letters, digits or underscores.
  const char* name;
  bool expectedToFail;
  // Shows in the synthetic line only for a test that is expected to fail. The ErrorString case
  // passes "d" with no such expectation, and its line has no trace of it.
  const char* description;
  const char* response;
  const char* syntheticLine;
  bool passed;
};

class DefaultVerdictTest : public ProcessAndSendTest,
                           public testing::WithParamInterface<VerdictCase> {};

// Checks the return value and the line together, since the status text alone does not say pass or
// fail: "Success (Expected Failure)" is a pass, while "Cancelled" is not.
TEST_P(DefaultVerdictTest, JudgesByErrorKeyAndExpectation) {
  const VerdictCase& c = GetParam();
  channel_.queue(c.response);
  EXPECT_EQ(send(kSignPdf, "T1", c.expectedToFail, c.description), c.passed);
  EXPECT_THAT(syntheticLines(), ElementsAre(c.syntheticLine));
}

// The presence of the error key decides, not its value: {"error":null} is a failure shown as
// <nil>, and it satisfies an expected failure. A null response counts as one without an error.
// Only the JSON value true cancels; the string "true", false and the number 1 leave the test a
// success. A cancel outranks the rest, so an expected failure with an error key is still Cancelled
// and not passed. Objects are printed with sorted keys, as in map[b:[1 a] code:12 msg:x y].
INSTANTIATE_TEST_SUITE_P(
    Verdicts, DefaultVerdictTest,
    testing::Values(
        VerdictCase{"Success", false, "", R"({"ok":true})", "ID: T1, Status: Success, Command: sign", true},
        VerdictCase{"ErrorString", false, "d", R"({"error":"boom"})",
                    "ID: T1, Status: Failure, Command: sign, Error: boom", false},
        VerdictCase{"ErrorNull", false, "", R"({"error":null})",
                    "ID: T1, Status: Failure, Command: sign, Error: <nil>", false},
        VerdictCase{"ErrorObject", false, "", R"({"error":{"code":12,"msg":"x y","b":[1,"a"]}})",
                    "ID: T1, Status: Failure, Command: sign, Error: map[b:[1 a] code:12 msg:x y]", false},
        VerdictCase{"ExpectedWithDescription", true, "bad pin", R"({"error":"x"})",
                    "ID: T1, Status: Success (Expected Failure: bad pin), Command: sign", true},
        VerdictCase{"ExpectedNoDescription", true, "", R"({"error":"x"})",
                    "ID: T1, Status: Success (Expected Failure), Command: sign", true},
        VerdictCase{"ExpectedErrorNull", true, "", R"({"error":null})",
                    "ID: T1, Status: Success (Expected Failure), Command: sign", true},
        VerdictCase{"ShouldHaveFailed", true, "bad pin", R"({"signature":"x"})",
                    "ID: T1, Status: Failure (Should have failed: bad pin), Command: sign", false},
        VerdictCase{"ShouldHaveFailedNoDescription", true, "", R"({})",
                    "ID: T1, Status: Failure (Should have failed), Command: sign", false},
        VerdictCase{"NullResponse", false, "", "null", "ID: T1, Status: Success, Command: sign", true},
        VerdictCase{"CanceledStringIsNotCancel", false, "", R"({"actionCanceled":"true"})",
                    "ID: T1, Status: Success, Command: sign", true},
        VerdictCase{"CanceledFalse", false, "", R"({"actionCanceled":false})",
                    "ID: T1, Status: Success, Command: sign", true},
        VerdictCase{"CanceledOne", false, "", R"({"actionCanceled":1})",
                    "ID: T1, Status: Success, Command: sign", true},
        VerdictCase{"Cancelled", true, "", R"({"actionCanceled":true,"error":"x"})",
                    "ID: T1, Status: Cancelled, Command: sign", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ProcessAndSendTest, SendsTheWireFormAndLogsTheRendering) {
  channel_.queue(R"({"z":1.50,"a":"x<y"})");
  EXPECT_TRUE(send(R"({"type":"pdf","command":"sign","n":1.50,"x":"a<b"})"));
  EXPECT_THAT(channel_.sent, ElementsAre(R"({"command":"sign","n":1.5,"type":"pdf","x":"a\u003cb"})"));
  EXPECT_THAT(detailedLines(), ElementsAre("Sending request for message ID T1: map[command:sign n:1.5 type:pdf x:a<b]",
                                           "Received response for message ID T1: map[a:x<y z:1.50]"));
}

TEST_F(ProcessAndSendTest, AnIdLongerThanALogPieceIsWrittenWholeInTheReceivedLine) {
  // The detailed log refers to long pieces of a line rather than copying them.
  const std::string id(100 * 1024, 'I');
  channel_.queue(R"({"ok":true})");
  EXPECT_TRUE(send(kSignPdf, id));
  // Compares the whole line of more than 102,400 characters. Checking just its start would miss an
  // id that was cut or changed further along.
  EXPECT_EQ(detailedLines().at(1), "Received response for message ID " + id + ": map[ok:true]");
}

// The detailed log keeps the " - " separator even when the description is empty, giving "(Expected
// to FAIL - )". The synthetic line differs here: it leaves the separator out and reads "(Expected
// Failure)".
TEST_F(ProcessAndSendTest, ExpectedToFailSendingLineShowsEmptyDescription) {
  channel_.queue(R"({"error":"e"})");
  EXPECT_TRUE(send(kSignPdf, "T9", true, ""));
  EXPECT_EQ(detailedLines().at(0), "Sending request for message ID T9 (Expected to FAIL - ): map[command:sign type:pdf]");
}

// A JSON null is accepted as a request without keys. It goes out as null, is logged as an empty
// map, and leaves the synthetic line ending in "Command: " with its trailing blank.
TEST_F(ProcessAndSendTest, NullContentSendsNullAndHasNoCommand) {
  channel_.queue("{}");
  EXPECT_TRUE(send("null"));
  EXPECT_THAT(channel_.sent, ElementsAre("null"));
  EXPECT_THAT(detailedLines().at(0), "Sending request for message ID T1: map[]");
  EXPECT_THAT(syntheticLines(), ElementsAre("ID: T1, Status: Success, Command: "));
}

// A command of another type is not converted to text: the number 5 gives an empty command, not
// "5", and the request is still sent and judged as usual.
TEST_F(ProcessAndSendTest, CommandThatIsNotTextIsEmpty) {
  channel_.queue("{}");
  EXPECT_TRUE(send(R"({"command":5})"));
  EXPECT_THAT(syntheticLines(), ElementsAre("ID: T1, Status: Success, Command: "));
}

// The contents cover empty text, JSON values that are not objects, a number too large for a double
// (1e400), data after the object, and an object cut short. They all have to be refused before
// anything reaches the channel.
TEST_F(ProcessAndSendTest, UnreadableRequestFailsBeforeSending) {
  for (const char* content : {"", "[1]", "\"sign\"", "12", "true", "{\"n\":1e400}", "{\"a\":1} x", "{"}) {
    SCOPED_TRACE(content);
    // Both logs are emptied in each round, because the checks below expect exactly one line in
    // each log for the content just tried.
    detailedSink_.text.clear();
    syntheticSink_.text.clear();
    EXPECT_FALSE(send(content, "BAD"));
    ASSERT_EQ(detailedLines().size(), 1u);
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
    // The text after it depends on the content and is not pinned down here.
    EXPECT_EQ(detailedLines()[0].rfind("Error unmarshalling JSON for message ID BAD: ", 0), 0u)
        << detailedLines()[0];
    // The command is empty because it is taken from the parsed request, and here there is none.
    // Even the content that merely has surplus text after a valid object gets no command.
    EXPECT_THAT(syntheticLines(), ElementsAre("ID: BAD, Status: Failure, Command: "));
  }
  // The list of sent messages is not cleared between rounds, so this one check after the loop
  // covers the eight contents together.
  EXPECT_THAT(channel_.sent, IsEmpty());
}

// Breaks the exchange at three successive steps: setting the write deadline, sending, and setting
// the read deadline. In each case the log has the Sending line and then the error of that step,
// with nothing from the later steps.
TEST_F(ProcessAndSendTest, FailuresBeforeTheResponseWriteTheirLinesInOrder) {
  struct Case {
    const char* name;
    // The lambdas in the list capture nothing, so they convert to a plain function pointer. A
    // lambda that captures something would need std::function, as used further down for the golden
    // cases.
    void (*arrange)(ScriptedChannel&);
    // Holds only what follows the Sending line, which is common to the cases and is put in front
    // when the expected lines are assembled.
    std::vector<std::string> detailedTail;
  };
  const std::vector<Case> cases = {
      {"WriteDeadline", [](ScriptedChannel& c) { c.writeDeadlineResult = Error{"wd"}; },
       {"Error setting write deadline for message ID T1: wd"}},
      {"Send", [](ScriptedChannel& c) { c.sendResult = Error{"broken pipe", ErrorKind::kConnection}; },
       {"Error sending request for message ID T1: broken pipe"}},
      {"ReadDeadline", [](ScriptedChannel& c) { c.readDeadlineResult = Error{"rd"}; },
       {"Error receiving response for message ID T1: rd"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh channel per case keeps the failure arranged for one step from also breaking the next
    // case.
    ScriptedChannel channel;
    c.arrange(channel);
    testsupport::MemorySink s, d;
    logging::LineLogger synthetic(s), detailed(d);
    EXPECT_FALSE(exchangeOn(channel, kSignPdf, synthetic, detailed).verdict.passed());
    std::vector<std::string> expected = {"Sending request for message ID T1: map[command:sign type:pdf]"};
    expected.insert(expected.end(), c.detailedTail.begin(), c.detailedTail.end());
    EXPECT_EQ(d.lines(), expected);
    // The synthetic line has no "Error:" part for these failures; their cause stands in the
    // detailed log alone.
    EXPECT_THAT(s.lines(), ElementsAre("ID: T1, Status: Failure, Command: sign"));
  }
}

// Covers reads that fail in the channel and messages that arrive but are not acceptable answers.
// Both end in the same two detailed lines, and only the kind of error decides between Timeout and
// Failure.
TEST_F(ProcessAndSendTest, ReceiveFailuresWriteSyntheticFirst) {
  struct Case {
    const char* name;
    // When set, the channel's read fails with this error and the payload is unused. When empty,
    // the payload is delivered as a message and the failure must come from reading it as a JSON
    // object.
    std::optional<Error> failure;
    const char* payload;
    const char* status;
  };
  const std::vector<Case> cases = {
      {"Timeout", Error{"i/o timeout", ErrorKind::kTimeout}, "", "Timeout"},
      {"Closed", Error{"closed by peer", ErrorKind::kConnection}, "", "Failure"},
      {"NotJson", std::nullopt, "hello", "Failure"},
      {"Array", std::nullopt, "[1,2]", "Failure"},
      {"Number", std::nullopt, "42", "Failure"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedChannel channel;
    if (c.failure) {
      channel.queueFailure(*c.failure);
    } else {
      channel.queue(c.payload);
    }
    testsupport::MemorySink s, d;
    logging::LineLogger synthetic(s), detailed(d);
    EXPECT_FALSE(exchangeOn(channel, kSignPdf, synthetic, detailed).verdict.passed());
    EXPECT_THAT(s.lines(), ElementsAre(std::string("ID: T1, Status: ") + c.status + ", Command: sign"));
    ASSERT_EQ(d.lines().size(), 2u);
    // For a payload that is no JSON object the wording after the prefix is left open. For a
    // failure of the channel itself the message must be passed on unchanged, which the exact
    // comparison below checks.
    EXPECT_EQ(d.lines()[1].rfind("Error receiving response for message ID T1: ", 0), 0u) << d.lines()[1];
    if (c.failure) {
      EXPECT_EQ(d.lines()[1], "Error receiving response for message ID T1: " + c.failure->message);
    }
  }
}

// A cancelled response is neither logged as received nor saved: the signature it carries must not
// produce T1.pdf.
TEST_F(ProcessAndSendTest, CancelledResponseWritesOnlyTheSyntheticLine) {
  channel_.queue(R"({"actionCanceled":true,"signature":"QUJD"})");
  EXPECT_FALSE(send(kSignPdf));
  EXPECT_THAT(syntheticLines(), ElementsAre("ID: T1, Status: Cancelled, Command: sign"));
  EXPECT_EQ(detailedLines().size(), 1u);  // only the Sending line
  EXPECT_FALSE(std::filesystem::exists(dir_.path() / "T1.pdf"));
}

// Both volatile keys vanish from the top level before the response is logged, while the same
// SignatureValue key inside "inner" stays, because the removal does not go down into nested
// objects.
TEST_F(ProcessAndSendTest, VolatileKeysAreRemovedOnlyAtTheTop) {
  channel_.queue(R"({"notAfterDateCertificate":"2030","SignatureValue":"x","inner":{"SignatureValue":"kept"},"k":1})");
  EXPECT_TRUE(send(kSignPdf));
  EXPECT_EQ(detailedLines().at(1), "Received response for message ID T1: map[inner:map[SignatureValue:kept] k:1]");
}

// Messages are joined until they form one complete JSON value, and reading stops there. The fourth
// message must stay in the channel and become the answer to the second send.
TEST_F(ProcessAndSendTest, ValueSplitOverMessagesIsOneResponseAndTheNextMessageWaits) {
  channel_.queue(R"({"a":)");
  channel_.queue(" ");  // blanks are no part of an answer, and not counted
  channel_.queue(R"("b"})");
  channel_.queue(R"({"second":true})");
  EXPECT_TRUE(send(kSignPdf, "T1"));
  // A cut answer glued to a later message reads as one value: the log says
  // how it came.
  EXPECT_EQ(detailedLines().at(1), "The response for message ID T1 spanned 2 messages");
  // The spanned line pushes the later ones down by one. T1 takes the indexes 0 to 2 and T2's
  // Sending line is 3, so its received line is at index 4.
  EXPECT_EQ(detailedLines().at(2), "Received response for message ID T1: map[a:b]");
  // Three reads, though the log says 2 messages: the blank one in the middle is read but not
  // counted. A fourth read here would have taken the answer meant for T2.
  EXPECT_EQ(channel_.reads, 3);
  EXPECT_TRUE(send(kSignPdf, "T2"));
  EXPECT_EQ(detailedLines().at(4), "Received response for message ID T2: map[second:true]")
      << "an answer in one message says nothing of it";
}

// The value never closes, so reading goes on until the channel reports the timeout. The verdict
// then follows the kind of that error, and what had arrived is described only by its size.
TEST_F(ProcessAndSendTest, AnAnswerCutOffByTheDeadlineIsATimeoutThatSaysHowMuchCame) {
  channel_.queue(R"({"signature": "abc")");
  channel_.queueFailure(Error{"read wss://127.0.0.1:65156/signer/: timeout", ErrorKind::kTimeout});
  EXPECT_FALSE(send(kSignPdf));
  EXPECT_THAT(syntheticLines(), ElementsAre("ID: T1, Status: Timeout, Command: sign"));
  // The 19 bytes are the length of the first message: 1 for the brace, 11 for the quoted key, 2
  // for the colon and blank, and 5 for the quoted abc.
  EXPECT_EQ(detailedLines().at(1),
            "Error receiving response for message ID T1: read wss://127.0.0.1:65156/signer/: timeout (the answer was "
            "incomplete JSON after 19 bytes)");
}

// Runs three exchanges to show that the failure of the first does not spill over. The surplus data
// is dropped with its message, so T2 and T3 still get their own answers.
TEST_F(ProcessAndSendTest, DataAfterTheResponseInItsMessageFailsTheTestUnlessBlank) {
  // Two values in one message: neither is taken for the answer, and nothing is saved.
  channel_.queue("{\"signature\":\"QUJD\"} {\"b\":2}\xff");
  channel_.queue("{\"c\":3} \r\n\t");
  channel_.queue(R"({"d":4})");
  EXPECT_FALSE(send(kSignPdf, "T1"));
  EXPECT_TRUE(send(kSignPdf, "T2"));
  EXPECT_TRUE(send(kSignPdf, "T3"));
  // The two blanks after "message:" have different sources: one ends the log's own text, the other
  // is the first character of the surplus data. The stray byte \xff is not valid UTF-8 and is
  // logged as the replacement character, the bytes EF BF BD. T2's message ends in blanks only,
  // which is no surplus.
  EXPECT_THAT(detailedLines(),
              ElementsAre("Sending request for message ID T1: map[command:sign type:pdf]",
                          "Error receiving response for message ID T1: data follows the JSON value in its message:  "
                          "{\"b\":2}\xEF\xBF\xBD",
                          "Sending request for message ID T2: map[command:sign type:pdf]",
                          "Received response for message ID T2: map[c:3]",
                          "Sending request for message ID T3: map[command:sign type:pdf]",
                          "Received response for message ID T3: map[d:4]"));
  EXPECT_THAT(syntheticLines(), ElementsAre("ID: T1, Status: Failure, Command: sign",
                                            "ID: T2, Status: Success, Command: sign",
                                            "ID: T3, Status: Success, Command: sign"));
  EXPECT_FALSE(std::filesystem::exists(dir_.path() / "T1.pdf"));
  // One take for each of the three exchanges, the failed one included.
  EXPECT_EQ(channel_.surplusTakes, 3) << "the connection stays, so the signer's further messages are looked for";
}

// Waiting messages are drained before the request is logged, so their lines come ahead of the
// Sending line and name the test about to start. They are counted in the verdict but do not change
// it: even a waiting error object leaves T2 a success.
TEST_F(ProcessAndSendTest, MessagesNobodyAskedForAreDiscardedBeforeTheRequestGoesOut) {
  // What a signer sent after the previous response: never this test's response.
  channel_.waiting = {R"({"error":"late"})", "not json \xc3"};
  channel_.queue(R"({"mine":true})");
  EXPECT_TRUE(send(kSignPdf, "T2"));
  EXPECT_EQ(verdict_.unaskedMessages, 2);
  EXPECT_THAT(detailedLines(),
              ElementsAre(R"(Discarded unexpected message from the signer before message ID T2: {"error":"late"})",
                          "Discarded unexpected message from the signer before message ID T2: not json \xEF\xBF\xBD",
                          "Sending request for message ID T2: map[command:sign type:pdf]",
                          "Received response for message ID T2: map[mine:true]"));
  EXPECT_THAT(syntheticLines(), ElementsAre("ID: T2, Status: Success, Command: sign"));
  EXPECT_TRUE(channel_.waiting.empty());
}

// Covers both places where unasked messages can turn up: before the request and after the answer.
// A message with no bytes at all counts as blank too.
TEST_F(ProcessAndSendTest, BlankMessagesAreDroppedSilentlyWhereverTheyCome) {
  channel_.waiting = {"\n", " \t\r\n", ""};
  channel_.queue("{}");
  channel_.surplus = {"\r\n", " "};
  EXPECT_TRUE(send(kSignPdf, "T1"));
  EXPECT_EQ(verdict_.unaskedMessages, 0);
  EXPECT_EQ(verdict_.surplusMessages, 0);
  EXPECT_THAT(detailedLines(), ElementsAre("Sending request for message ID T1: map[command:sign type:pdf]",
                                           "Received response for message ID T1: map[]"));
  // Being silent does not mean being left behind. Both queues must end up empty, or the blanks
  // would still be there for the next test.
  EXPECT_TRUE(channel_.waiting.empty());
  EXPECT_TRUE(channel_.surplus.empty());
}

// An answer followed by further messages, and the effect on the verdict. An answer that would pass
// becomes a failure; one that has failed or was cancelled keeps its line.
struct SurplusCase {
  const char* name;
  const char* answer;
  bool expectedToFail;
  std::vector<std::string> surplus;  // what the signer sent for the request after its answer
  // The further messages that are not blank, so it can be smaller than the size of the list: the
  // BlanksAreNotCounted case sends four and counts 2.
  int counted;
  const char* syntheticLine;
};

class SurplusTest : public ProcessAndSendTest, public testing::WithParamInterface<SurplusCase> {};

TEST_P(SurplusTest, EveryFurtherMessageIsLoggedAfterTheAnswerAndCounted) {
  const SurplusCase& c = GetParam();
  channel_.queue(c.answer);
  channel_.surplus.assign(c.surplus.begin(), c.surplus.end());
  // The result is not checked here because the synthetic line compared below already states the
  // outcome.
  send(R"({"command":"sign","type":"text"})", "T1", c.expectedToFail, "");
  EXPECT_EQ(verdict_.surplusMessages, c.counted);
  EXPECT_THAT(syntheticLines(), ElementsAre(c.syntheticLine));
  // The answer is judged and saved first; the further messages are the last lines.
  const std::vector<std::string> lines = detailedLines();
  // Must hold before the loop runs. The loop subtracts the count from an unsigned size, which
  // would wrap round to a huge number if there were fewer lines than counted messages.
  ASSERT_GE(lines.size(), static_cast<std::size_t>(1 + c.counted));
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const bool discarded = lines[i].rfind("Discarded unexpected message from the signer after the response for "
                                          "message ID T1: ", 0) == 0;
    // Checks both directions: the last lines must be discard lines and no earlier one may be. With
    // four lines and a count of 2, the indexes 2 and 3 must be discards, while 0 and 1 must not.
    EXPECT_EQ(discarded, i >= lines.size() - c.counted) << lines[i];
  }
}

// The number in the error text includes the answer itself, so a count of 1 gives "2 messages" and
// a count of 2 gives "3 messages". An expected failure that was met is a pass as well, and so it
// also turns into a failure when a second message follows.
INSTANTIATE_TEST_SUITE_P(
    Answers, SurplusTest,
    testing::Values(
        SurplusCase{"PassingTestAnsweredTwiceFails", R"({"signature":"first"})", false, {R"({"signature":"second"})"}, 1,
                    "ID: T1, Status: Failure, Command: sign, Error: the signer answered with 2 messages, not one"},
        SurplusCase{"BlanksAreNotCounted", "{}", false, {"\n", R"({"b":1})", " ", "not json \xc3"}, 2,
                    "ID: T1, Status: Failure, Command: sign, Error: the signer answered with 3 messages, not one"},
        SurplusCase{"ExpectedFailureAnsweredTwiceFails", R"({"error":"PIN"})", true, {"{}"}, 1,
                    "ID: T1, Status: Failure, Command: sign, Error: the signer answered with 2 messages, not one"},
        SurplusCase{"FailedTestKeepsItsLine", R"({"error":"PIN incorreto"})", false, {"{}"}, 1,
                    "ID: T1, Status: Failure, Command: sign, Error: PIN incorreto"},
        SurplusCase{"CancelledKeepsItsLine", R"({"actionCanceled":true})", false, {"{}"}, 1,
                    "ID: T1, Status: Cancelled, Command: sign"},
        SurplusCase{"NothingMore", "{}", false, {}, 0, "ID: T1, Status: Success, Command: sign"}),
    [](const testing::TestParamInfo<SurplusCase>& info) { return info.param.name; });

TEST_F(ProcessAndSendTest, FilesFollowTheFirstAnswerWhenTheSignerAnswersTwice) {
  channel_.queue(R"({"signature":"first"})");
  channel_.surplus = {R"({"signature":"second"})"};
  EXPECT_FALSE(send(R"({"command":"sign","type":"text"})", "T1"));
  // For the type text the signature is written as it came, so the file reads "first". For pdf it
  // is decoded from base64 before it is written. The second answer must not overwrite the file.
  EXPECT_EQ(testsupport::readTextFile(dir_.path() / "T1.txt"), "first");
  EXPECT_THAT(detailedLines().back(),
              R"(Discarded unexpected message from the signer after the response for message ID T1: {"signature":"second"})");
}

TEST_F(ProcessAndSendTest, AReadThatFailedButKeptTheConnectionIsFollowedByItsRest) {
  // An answer that is no JSON, then the rest of it: the rest is this request's, not the next one's.
  channel_.queue("oops");
  channel_.surplus = {R"({"rest":true})"};
  EXPECT_FALSE(send(kSignPdf, "T1"));
  // The kind was settled by the unreadable answer. The further message is counted, yet it does not
  // replace the cause with the text about two messages, as it would for a passing answer.
  EXPECT_EQ(verdict_.kind, requests::Verdict::Kind::kFailure);
  EXPECT_EQ(verdict_.surplusMessages, 1);
  EXPECT_THAT(syntheticLines(), ElementsAre("ID: T1, Status: Failure, Command: sign"));
  EXPECT_THAT(detailedLines().back(),
              R"(Discarded unexpected message from the signer after the response for message ID T1: {"rest":true})");
}

// The answer is complete and good in each case, and only the wait for further messages fails. The
// outcome depends on two things: whether part of another message had arrived, and, if not, whether
// the error was a timeout or a closed connection.
TEST_F(ProcessAndSendTest, AnAnswerWhoseRestDidNotComeByTheDeadlineIsATimeoutNotAPass) {
  struct Case {
    const char* name;
    Error failure;
    std::uint64_t partialBytes;  // of a further message that had begun to arrive
    const char* syntheticLine;
  };
  const Error deadline{"read wss://127.0.0.1:65156/signer/: i/o timeout", ErrorKind::kTimeout};
  const Error closed{"read wss://127.0.0.1:65156/signer/: closed by peer", ErrorKind::kConnection};
  const std::vector<Case> cases = {
      // The barrier's pong never came: the signer may still send more for it.
      {"deadline", deadline, 0, "ID: T1, Status: Timeout, Command: sign"},
      // The signer closed the connection: nothing more can come.
      {"closed", closed, 0, "ID: T1, Status: Success, Command: sign"},
      // A further message had begun: the signer answered twice, whole or not.
      {"closed inside a further message", closed, 2,
       "ID: T1, Status: Failure, Command: sign, Error: the signer answered with 2 messages, not one"},
      {"deadline inside a further message", deadline, 2,
       "ID: T1, Status: Failure, Command: sign, Error: the signer answered with 2 messages, not one"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedChannel channel;
    channel.queue("{}");
    channel.surplus = {"\n"};  // blank: no message, but its bytes are no partial one
    channel.surplusFailure = c.failure;
    // Any bytes of an unfinished message make it count as one. With 2 partial bytes the total is
    // the answer plus one, hence "2 messages", whichever way the connection failed.
    channel.surplusFailurePartialBytes = c.partialBytes;
    testsupport::MemorySink s, d;
    logging::LineLogger synthetic(s), detailed(d);
    const requests::Verdict verdict = exchangeOn(channel, kSignPdf, synthetic, detailed).verdict;
    EXPECT_THAT(s.lines(), ElementsAre(c.syntheticLine));
    EXPECT_THAT(d.lines(), testing::Contains("Error receiving unexpected message after the response for message ID "
                                             "T1: " + c.failure.message));
    // The connection counts as lost in each of these cases, including the one that passes, so it
    // has to be reopened before it can serve another test.
    EXPECT_TRUE(channel.lost_);
    if (verdict.kind == requests::Verdict::Kind::kTimeout) {
      // The verdict of a timeout carries the same sentence as the detailed log, so whoever reports
      // the verdict need not look into the log for the cause.
      EXPECT_EQ(verdict.detail, "Error receiving unexpected message after the response for message ID T1: " +
                                    c.failure.message);
    }
  }
}

// With the connection gone there is nobody to answer a barrier and nothing more to take, so both
// steps are skipped.
TEST_F(ProcessAndSendTest, ALostConnectionIsNotAskedForMore) {
  channel_.queueFailure(Error{"closed by peer", ErrorKind::kConnection});
  EXPECT_FALSE(send(kSignPdf, "T1"));
  EXPECT_EQ(channel_.barriers, 0);
  EXPECT_EQ(channel_.surplusTakes, 0);
}

// The order of the lines shows the order of the steps: waiting messages are drained first, the
// request is logged next, and the connection is reopened just before sending. The failed drain
// costs the test nothing but its log line.
TEST_F(ProcessAndSendTest, WaitingMessageThatFailsOnItsWayIsLoggedAndTheConnectionReopened) {
  // A message that had only begun to arrive and never finished: its failure
  // is a line, as any failed read's; the test itself goes on afresh.
  channel_.waiting = {"{}"};
  channel_.waitingFailure = Error{"read wss://127.0.0.1:65156/signer/: i/o timeout", ErrorKind::kTimeout};
  channel_.queue(R"({"mine":true})");
  EXPECT_TRUE(send(kSignPdf, "T2"));
  EXPECT_EQ(channel_.reopens, 1);
  EXPECT_THAT(detailedLines(),
              ElementsAre("Discarded unexpected message from the signer before message ID T2: {}",
                          "Error receiving unexpected message before message ID T2: read "
                          "wss://127.0.0.1:65156/signer/: i/o timeout",
                          "Sending request for message ID T2: map[command:sign type:pdf]",
                          "Reconnected to wss://127.0.0.1:65156/signer/ before message ID T2",
                          "Received response for message ID T2: map[mine:true]"));
  EXPECT_THAT(syntheticLines(), ElementsAre("ID: T2, Status: Success, Command: sign"));
}

TEST_F(ProcessAndSendTest, TheBarrierIsSetAsSoonAsTheAnswerIsReadBeforeItIsLoggedOrSaved) {
  // A value over two messages: the barrier comes after the last of them.
  channel_.queue(R"({"signature":)");
  channel_.queue(R"("SGVsbG8="})");
  std::vector<std::string> linesAtBarrier;
  // Starts as true so that the check below also fails if the callback is never called. An initial
  // false would let that go unnoticed.
  bool savedAtBarrier = true;
  // The callback refers to local variables of this test by reference, while the channel belongs to
  // the fixture and lives longer. It must not be called after the test body has ended.
  channel_.onBarrier = [&] {
    linesAtBarrier = detailedLines();
    savedAtBarrier = std::filesystem::exists(dir_.path() / "T1.pdf");
  };
  EXPECT_TRUE(send(kSignPdf, "T1"));
  EXPECT_EQ(channel_.barriers, 1);
  // Both halves of the answer had been read when the barrier was set. A barrier after the first
  // half would show 1 here.
  EXPECT_EQ(channel_.barrierReads, 2);
  // Neither the received line nor the line about two messages is there yet, so time spent on
  // logging or saving cannot delay the barrier.
  EXPECT_THAT(linesAtBarrier, ElementsAre("Sending request for message ID T1: map[command:sign type:pdf]"));
  EXPECT_FALSE(savedAtBarrier);
  EXPECT_EQ(testsupport::readTextFile(dir_.path() / "T1.pdf"), "Hello");
  EXPECT_GE(channel_.surplusTakes, 1) << "the surplus is taken after the barrier";
}

// Three answers that arrive whole but are refused: no JSON, an array, and two values in one
// message. The connection is still usable after them, so the barrier and the search for further
// messages follow as they do after a good answer.
TEST_F(ProcessAndSendTest, AReadThatFailedButKeptTheConnectionSetsTheBarrierToo) {
  for (const char* answer : {"oops", "[1]", "{} {}"}) {
    SCOPED_TRACE(answer);
    ScriptedChannel channel;
    channel.queue(answer);
    testsupport::MemorySink s, d;
    logging::LineLogger synthetic(s), detailed(d);
    EXPECT_FALSE(exchangeOn(channel, kSignPdf, synthetic, detailed).verdict.passed());
    EXPECT_EQ(channel.barriers, 1);
    EXPECT_EQ(channel.surplusTakes, 1);
  }
}

// Messages that arrive during a reopening count as unasked, just like those found waiting. Of the
// two given here only "hello" is counted and logged, since the other is blank. The discard line
// follows the reconnect line because the messages come with the new connection.
TEST_F(ProcessAndSendTest, WhatAReopeningBringsBeforeItsOpeningPongIsDiscardedBeforeTheRequest) {
  channel_.lost_ = true;
  channel_.atOpening = {"hello", "\n"};
  channel_.queue("{}");
  EXPECT_TRUE(send(kSignPdf, "T2"));
  EXPECT_EQ(verdict_.unaskedMessages, 1);
  EXPECT_THAT(detailedLines(), ElementsAre("Sending request for message ID T2: map[command:sign type:pdf]",
                                           "Reconnected to wss://127.0.0.1:65156/signer/ before message ID T2",
                                           "Discarded unexpected message from the signer before message ID T2: hello",
                                           "Received response for message ID T2: map[]"));
  // Neither the reopening nor the discarded messages make the request go out a second time.
  EXPECT_THAT(channel_.sent, ElementsAre(R"({"command":"sign","type":"pdf"})"));
}

// A signer that does not answer pings is still judged normally. The verdict only records that it
// was reached without a barrier, and the flag follows the connection's state at each exchange.
TEST_F(ProcessAndSendTest, AVerdictTellsWhenItsConnectionRunsWithoutBarriers) {
  channel_.queue("{}");
  EXPECT_TRUE(send(kSignPdf, "T1"));
  EXPECT_FALSE(verdict_.withoutBarrier);
  channel_.answersPings_ = false;
  channel_.queue("{}");
  EXPECT_TRUE(send(kSignPdf, "T2"));
  EXPECT_TRUE(verdict_.withoutBarrier);
  EXPECT_EQ(verdict_.kind, requests::Verdict::Kind::kSuccess);
}

// The request is read before the channel is touched, so the waiting message is neither discarded
// nor counted for this test. It stays in the channel and falls to the next exchange.
TEST_F(ProcessAndSendTest, UnreadableRequestLeavesWaitingMessagesForTheNextTest) {
  channel_.waiting = {"{}"};
  EXPECT_FALSE(send("[1]", "BAD"));
  EXPECT_EQ(verdict_.unaskedMessages, 0);
  EXPECT_EQ(channel_.waiting.size(), 1u);
}

// A way to fail and the short reason that the report makes of it. The kind and the text are
// checked separately, since several causes share kFailure.
struct ReasonCase {
  const char* name;
  void (*arrange)(ScriptedChannel&);
  const char* content;
  bool expectedToFail;
  requests::Verdict::Kind kind;
  std::string reason;
};

class FailureReasonTest : public ProcessAndSendTest, public testing::WithParamInterface<ReasonCase> {};

TEST_P(FailureReasonTest, NamesTheKindAndTheCauseInAFewWords) {
  GetParam().arrange(channel_);
  // The description "refused" is passed in every case, but only the one that should have failed
  // shows it in its reason.
  EXPECT_FALSE(send(GetParam().content, "T1", GetParam().expectedToFail, "refused"));
  EXPECT_EQ(verdict_.kind, GetParam().kind);
  const report::VerdictText text = report::verdictText(verdict_);
  EXPECT_EQ(text.reason, GetParam().reason);
  EXPECT_FALSE(text.story.empty());
}

using Kind = requests::Verdict::Kind;

// The reason leaves out the operation and address that a channel error starts with: "read", the
// address, then "the signer dropped the connection (eof)" is cut down to that last part. A
// timeout's message gives way to the time waited, and a failed reopening gets "cannot reconnect:"
// in front. A failed reading of the answer keeps the parser's message with its offset.
INSTANTIATE_TEST_SUITE_P(
    Reasons, FailureReasonTest,
    testing::Values(
        ReasonCase{"Timeout",
                   [](ScriptedChannel& c) { c.queueFailure(Error{"read wss://127.0.0.1:65156/signer/: i/o timeout: the read deadline passed", ErrorKind::kTimeout}); },
                   kSignPdf, false, Kind::kTimeout, "Timeout after 600 s"},
        ReasonCase{"Dropped",
                   [](ScriptedChannel& c) { c.queueFailure(Error{"read wss://127.0.0.1:65156/signer/: the signer dropped the connection (eof)", ErrorKind::kConnection}); },
                   kSignPdf, false, Kind::kFailure, "Failure: the signer dropped the connection (eof)"},
        ReasonCase{"ErrorKey", [](ScriptedChannel& c) { c.queue(R"({"error":"PIN incorreto"})"); }, kSignPdf,
                   false, Kind::kFailure, "Failure: error: PIN incorreto"},
        ReasonCase{"ShouldHaveFailed", [](ScriptedChannel& c) { c.queue("{}"); }, kSignPdf, true,
                   Kind::kShouldHaveFailed, "Should have failed: refused"},
        ReasonCase{"Cancelled", [](ScriptedChannel& c) { c.queue(R"({"actionCanceled":true})"); }, kSignPdf,
                   false, Kind::kCancelled, "Cancelled"},
        ReasonCase{"NotJson", [](ScriptedChannel& c) { c.queue("oops"); }, kSignPdf, false, Kind::kFailure,
                   "Failure: JSON syntax error at offset 0: unexpected 'o' where a value should start"},
        ReasonCase{"RequestInvalid", [](ScriptedChannel&) {}, "[1]", false, Kind::kRequestUnreadable,
                   "Request is not valid JSON: the request is an array, not a JSON object"},
        ReasonCase{"SendFailed",
                   [](ScriptedChannel& c) { c.sendResult = Error{"write wss://127.0.0.1:65156/signer/: the connection is closed", ErrorKind::kConnection}; },
                   kSignPdf, false, Kind::kFailure, "Failure: the connection is closed"},
        ReasonCase{"ReconnectFailed",
                   [](ScriptedChannel& c) {
                     // The connection must be marked as lost as well, because reopening is tried
                     // only then; a failing reopen result alone would never come into play.
                     c.lost_ = true;
                     c.reopenResult = Error{"dial wss://127.0.0.1:65156/signer/: connection refused", ErrorKind::kRefused};
                   },
                   kSignPdf, false, Kind::kFailure, "Failure: cannot reconnect: connection refused"},
        ReasonCase{"OutOfMemory",
                   [](ScriptedChannel& c) {
                     c.queue(R"({"signature":")");
                     // The 1014 bytes in the expected reason are the 14 of the message queued
                     // above plus the 1000 given here as the partial size of the read that failed.
                     c.queueFailure(Error{"read wss://127.0.0.1:65156/signer/: out of memory", ErrorKind::kOutOfMemory},
                                    1000);
                   },
                   kSignPdf, false, Kind::kFailure, "Failure: out of memory after 1014 bytes of the response"}),
    [](const testing::TestParamInfo<ReasonCase>& info) { return info.param.name; });

// The Sending line comes before the reconnect line, because the request is logged first and the
// connection is reopened only when it is needed for sending.
TEST_F(ProcessAndSendTest, LostConnectionIsReopenedBeforeTheNextTest) {
  channel_.lost_ = true;
  channel_.queue("{}");
  EXPECT_TRUE(send(kSignPdf, "T2"));
  EXPECT_EQ(channel_.reopens, 1);
  EXPECT_THAT(detailedLines(), ElementsAre("Sending request for message ID T2: map[command:sign type:pdf]",
                                           "Reconnected to wss://127.0.0.1:65156/signer/ before message ID T2",
                                           "Received response for message ID T2: map[]"));
}

// The Sending line is written although nothing is sent, since it precedes the attempt to reopen.
// The error line after it tells that the request never left.
TEST_F(ProcessAndSendTest, FailedReopenFailsTheTestWithoutSending) {
  channel_.lost_ = true;
  channel_.reopenResult = Error{"connection refused", ErrorKind::kConnection};
  EXPECT_FALSE(send(kSignPdf, "T2"));
  EXPECT_THAT(channel_.sent, IsEmpty());
  EXPECT_THAT(detailedLines(), ElementsAre("Sending request for message ID T2: map[command:sign type:pdf]",
                                           "Error reconnecting for message ID T2: connection refused"));
  EXPECT_THAT(syntheticLines(), ElementsAre("ID: T2, Status: Failure, Command: sign"));
  // A failed attempt leaves the connection marked as lost, so the next exchange tries to reopen it
  // again instead of sending into a dead one.
  EXPECT_TRUE(channel_.lost());
}

// The file name is made of the message ID and the request's type, and for pdf the signature is
// decoded from base64 before it is written.
TEST_F(ProcessAndSendTest, SignedFilesAreSavedIntoTheOutputDirectory) {
  channel_.queue(R"({"signature":"SGVsbG8="})");
  EXPECT_TRUE(send(kSignPdf, "T1"));
  EXPECT_EQ(testsupport::readTextFile(dir_.path() / "T1.pdf"), "Hello");
}

TEST_F(ProcessAndSendTest, SignedFileThatCannotBeWrittenKeepsTheVerdictAndIsCounted) {
  // A directory of the same name stands in the way of the file. That makes the write fail without
  // relying on permissions, which would not stop a privileged user.
  std::filesystem::create_directory(dir_.path() / "T1.pdf");
  channel_.queue(R"({"signature":"SGVsbG8="})");
  EXPECT_TRUE(send(kSignPdf, "T1"));
  // The lost file is reported through its own counter. The verdict judges only the signer's
  // answer, so the test stays a success.
  EXPECT_EQ(verdict_.unwrittenSignedFiles, 1);
  EXPECT_THAT(syntheticLines(), ElementsAre("ID: T1, Status: Success, Command: sign"));
}

/// The exchange in a golden mode, its golden files in "golden" under the
/// test's directory.
class GoldenExchangeTest : public ProcessAndSendTest {
 protected:
  // The settings are completed here and not in a constructor. The temporary directory belongs to
  // the base fixture and exists by then, and the golden directory is created before the first
  // exchange.
  void SetUp() override {
    settings_.goldenFilesDir = (dir_.path() / "golden").string();
    std::filesystem::create_directory(settings_.goldenFilesDir);
  }
  // Takes the place of send for golden tests, because it needs the test's own ignore paths and the
  // settings kept in the fixture. The mode is set at each call, so one test can update a golden
  // file and then compare with it. The message ID is fixed as T1, and evidence_ is not set. The
  // ignore paths are passed by pointer and must outlive the call.
  bool sendGolden(config::GoldenMode mode, std::string_view content, const config::ResponsePaths* ignore = nullptr,
                  bool expectedToFail = false) {
    settings_.goldenMode = mode;
    requests::ExchangeInput test;
    test.content = content;
    test.messageID = "T1";
    test.outputDir = outputDir_;
    test.expectedToFail = expectedToFail;
    test.ignore = ignore;
    verdict_ = requests::ProcessAndSend(channel_, test, settings_, detailed_).verdict;
    synthetic_.log(report::syntheticLine(verdict_));
    return verdict_.passed();
  }
  // The name follows from the fixed message ID, so successive calls of sendGolden in a test work
  // on the same file.
  std::string golden() const { return testsupport::readTextFile(dir_.path() / "golden" / "T1.golden"); }

  config::RunSettings settings_;
  const std::string outputDir_ = dir_.path().string();
};

// The paths of the run and those of the test apply together: signingTime comes from the settings,
// and timestamps.*.time from the test, where the star stands for each element of the array.
TEST_F(GoldenExchangeTest, IgnorePathsChangeOnlyTheGoldenForm) {
  settings_.ignorePaths = config::compileResponsePathList("signingTime").value();
  const config::ResponsePaths own = config::compileResponsePathList("timestamps.*.time").value();
  channel_.queue(R"({"signature":"SGVsbG8=","signingTime":"t1","timestamps":[{"time":"t2","tsa":"A"}]})");
  // An assertion that stops the test, since the comparisons below mean nothing without the golden
  // file written here.
  ASSERT_TRUE(sendGolden(config::GoldenMode::kUpdate, kSignPdf, &own));
  EXPECT_EQ(golden(),
            "{\n"
            "  \"signature\": \"SGVsbG8=\",\n"
            "  \"signingTime\": \"(ignored)\",\n"
            "  \"timestamps\": [\n"
            "    {\n"
            "      \"time\": \"(ignored)\",\n"
            "      \"tsa\": \"A\"\n"
            "    }\n"
            "  ]\n"
            "}\n");
  // The detailed log and the signed file have the response as it came.
  EXPECT_THAT(detailedLines(), testing::Contains(testing::HasSubstr(
                                   R"(Received response for message ID T1: map[signature:SGVsbG8= signingTime:t1 )")));
  EXPECT_EQ(testsupport::readTextFile(dir_.path() / "T1.pdf"), "Hello");

  // Other times compare equal; another signature does not.
  channel_.queue(R"({"signature":"SGVsbG8=","signingTime":"t3","timestamps":[{"time":"t4","tsa":"A"}]})");
  EXPECT_TRUE(sendGolden(config::GoldenMode::kCompare, kSignPdf, &own));
  channel_.queue(R"({"signature":"SGVsbG8=","signingTime":"t3","timestamps":[{"time":"t4","tsa":"B"}]})");
  // The tsa value changes from A to B here. It lies beside the ignored time in the same array
  // element, so the comparison must still notice it.
  EXPECT_FALSE(sendGolden(config::GoldenMode::kCompare, kSignPdf, &own));
  // Without the test's own paths, its times count again.
  channel_.queue(R"({"signature":"SGVsbG8=","signingTime":"t3","timestamps":[{"time":"t4","tsa":"A"}]})");
  // The golden file holds "(ignored)" for the time while this response shows t4, so the two
  // differ. The signingTime is still covered by the paths in the settings and plays no part in the
  // failure.
  EXPECT_FALSE(sendGolden(config::GoldenMode::kCompare, kSignPdf));
  // Update mode has a line of its own that names the file and shows neither a status nor a
  // command, although the exchange counts as passed.
  EXPECT_THAT(syntheticLines(), ElementsAre("ID: T1, Golden file updated: T1.golden",
                                            "ID: T1, Status: Success, Command: sign",
                                            "ID: T1, Status: Failure, Command: sign",
                                            "ID: T1, Status: Failure, Command: sign"));
}

// The ignored path is the error key itself. If the paths were applied outside the golden modes,
// the error would be hidden and this test would pass by mistake.
TEST_F(GoldenExchangeTest, WithoutAGoldenModeIgnorePathsChangeNothing) {
  settings_.ignorePaths = config::compileResponsePathList("error").value();
  channel_.queue(R"({"error":"refused"})");
  EXPECT_FALSE(sendGolden(config::GoldenMode::kOff, kSignPdf));
  EXPECT_EQ(verdict_.error, "refused");
}

// Update mode records whatever comes and passes, even when the response contradicts the
// expectation. The warning on stderr is then the only sign that a doubtful answer has become the
// golden one.
TEST_F(GoldenExchangeTest, RecordingAnAnswerThatContradictsTheExpectationIsWarnedOf) {
  // Both texts start with a blank because they are appended directly to the path of the golden
  // file.
  const std::string notExpected = " records an error response for a test that is not expected to fail";
  const std::string expected = " records a response without an error for a test that is expected to fail";
  struct Case {
    const char* name;
    const char* response;
    bool expectedToFail;
    std::string warning;  // "" for none
  };
  const std::vector<Case> cases = {
      {"error, not expected", R"({"error":"refused"})", false, notExpected},
      // The key counts, even when its value is ignored.
      {"ignored error, not expected", R"({"error":{"code":1}})", false, notExpected},
      {"error, expected", R"({"error":"refused"})", true, ""},
      {"no error", R"({"signature":"SGVsbG8="})", false, ""},
      {"null response", "null", false, ""},
      {"no error, expected", R"({"signature":"SGVsbG8="})", true, expected},
      {"null response, expected", "null", true, expected},
  };
  // Used for each case, not only the one named after it, so the warning has to look at the
  // response before the ignore paths are applied.
  const config::ResponsePaths ignoreError = config::compileResponsePathList("error").value();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    channel_.queue(c.response);
    std::vector<std::string> errors;
    {
      // The inner block limits the capture to this one exchange. The lines are copied out while
      // the capture is still alive and are checked after it has ended.
      testsupport::StderrCapture capture((dir_.path() / "stderr").string());
      EXPECT_TRUE(sendGolden(config::GoldenMode::kUpdate, kSignPdf, &ignoreError, c.expectedToFail));
      errors = capture.lines();
    }
    if (!c.warning.empty()) {
      EXPECT_THAT(errors, ElementsAre("Warning: " + golden::goldenFilePath(settings_.goldenFilesDir, "T1") + c.warning));
    } else {
      EXPECT_THAT(errors, IsEmpty());
    }
  }
}

// A received file left by an earlier run could be mistaken for the answer of this one. When a
// golden mode is on and the test ends without a response to compare, that file must be gone.
TEST_F(GoldenExchangeTest, ATestThatEndsWithoutAResponseLeavesNoEarlierResponseToAccept) {
  const std::filesystem::path received = dir_.path() / "golden" / "T1.golden.received";
  struct Case {
    const char* name;
    config::GoldenMode mode;
    std::function<void(ScriptedChannel&)> signer;
    bool removed;
  };
  const std::vector<Case> cases = {
      {"timeout", config::GoldenMode::kCompare,
       [](ScriptedChannel& c) { c.queueFailure(Error{"read: timeout", ErrorKind::kTimeout}); }, true},
      {"failure before the answer", config::GoldenMode::kCompare,
       [](ScriptedChannel& c) { c.queueFailure(Error{"read: reset", ErrorKind::kConnection}); }, true},
      {"cancelled", config::GoldenMode::kCompare, [](ScriptedChannel& c) { c.queue(R"({"actionCanceled":true})"); },
       true},
      {"update mode, timeout", config::GoldenMode::kUpdate,
       [](ScriptedChannel& c) { c.queueFailure(Error{"read: timeout", ErrorKind::kTimeout}); }, true},
      // Without a golden mode, nothing of the golden files is touched.
      {"default verdicts", config::GoldenMode::kOff,
       [](ScriptedChannel& c) { c.queueFailure(Error{"read: timeout", ErrorKind::kTimeout}); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::create_directories(received.parent_path());
    // Written again in each round, because the rounds before have deleted it, and a missing file
    // would make the next check pass without proving anything.
    testsupport::writeTextFile(received, "an earlier run's response");
    // A new channel clears what the previous round left behind, such as a connection lost through
    // a failed read.
    channel_ = ScriptedChannel();
    c.signer(channel_);
    EXPECT_FALSE(sendGolden(c.mode, kSignPdf));
    EXPECT_EQ(std::filesystem::exists(received), !c.removed);
  }
}
TEST_F(ProcessAndSendTest, FailedTestsKeepTheirEvidenceWhenTheRunAsksForIt) {
  // Long enough to be shortened in the evidence: 2048 characters are kept, and the note after them
  // gives the full size of 5000 bytes.
  const std::string bigText(5000, 'Z');
  const std::string request = R"({"command":"sign","type":"text","text":")" + bigText + R"("})";
  channel_.queue(R"({"signature":"SGVsbG8=","error":"bad","SignatureValue":"x"})");
  EXPECT_FALSE(send(request));
  EXPECT_EQ(evidence_, nullptr) << "evidence only when the run asks for it";

  keepEvidence_ = true;
  channel_.queue(R"({"signature":"SGVsbG8=","error":"bad","SignatureValue":"x"})");
  EXPECT_FALSE(send(request));
  ASSERT_NE(evidence_, nullptr);
  const requests::Evidence& evidence = *evidence_;
  // The request is shown indented and with sorted keys, so text comes before type. The three bytes
  // E2 80 A6 are an ellipsis, placed after the closing quote so that the note is not taken for
  // part of the value.
  EXPECT_EQ(evidence.request, "{\n  \"command\": \"sign\",\n  \"text\": \"" + std::string(2048, 'Z') +
                                  "\"\xE2\x80\xA6 (cut: 5000 bytes),\n  \"type\": \"text\"\n}");
  ASSERT_TRUE(evidence.response.has_value());
  EXPECT_EQ(*evidence.response, "{\n  \"error\": \"bad\",\n  \"signature\": \"SGVsbG8=\"\n}")
      << "volatile keys removed";
  // The signature of a failed test is saved too, so the file is listed even though the response
  // carries an error.
  EXPECT_THAT(evidence.signedFiles, ElementsAre(testsupport::nativePath((dir_.path() / "T1.txt").string())));
  // Stays false although a long value was shortened, so it does not stand for cuts inside a single
  // value; those are marked in the text itself.
  EXPECT_FALSE(evidence.cut);

  // A passed test keeps none; one that got no response has none to show.
  channel_.queue(R"({"signature":"SGVsbG8="})");
  EXPECT_TRUE(send(request));
  EXPECT_EQ(evidence_, nullptr);
  channel_.queueFailure(Error{"read: connection reset", ErrorKind::kConnection});
  EXPECT_FALSE(send(kSignPdf));
  ASSERT_NE(evidence_, nullptr);
  // The response is left out rather than given as empty text, so a reader of the evidence can tell
  // "nothing came" from an empty answer. The request is still kept.
  EXPECT_FALSE(evidence_->response.has_value());
  EXPECT_EQ(evidence_->request, "{\n  \"command\": \"sign\",\n  \"type\": \"pdf\"\n}");
}

// A request that cannot be parsed cannot be rendered with sorted keys either, so the evidence
// holds its text exactly as it was given.
TEST_F(ProcessAndSendTest, UnreadableRequestShowsItsTextAsEvidence) {
  keepEvidence_ = true;
  EXPECT_FALSE(send(R"({"command":)"));
  ASSERT_NE(evidence_, nullptr);
  EXPECT_EQ(evidence_->request, R"({"command":)");
}

}  // namespace
