// Exchanges over a real connection to the stand-in signer.
#include "connection/signer_connection.h"

#include <chrono>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "connection_test_support.h"
#include "platform_texts.h"

namespace connection {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;
using namespace std::chrono_literals;

TEST_F(ExchangeTest, SendsTheTextAsOneMessageAndReadsTheReply) {
  std::string request = scripted(R"("reply":"{\"n\":1.50}")");
  EXPECT_EQ(exchange(request), R"({"n":1.50})");
  EXPECT_GE(logIndex("request: " + request), 0);
  EXPECT_FALSE(conn_->lost());
}

TEST_F(ExchangeTest, ReadAppendsToWhatTheBufferHolds) {
  ASSERT_TRUE(conn_->sendText(scripted(R"("reply":"{}")")).ok());
  // A caller that reuses one buffer for several reads must clear it itself, or the replies run
  // together.
  std::string out = "kept ";
  ASSERT_TRUE(conn_->readMessage(out).ok());
  EXPECT_EQ(out, "kept {}");
}

// One way of cutting a reply into frames and messages. The length of `reads` is the number of
// reads made, so it must equal the number of messages the script causes; one too few leaves a
// message that the closing exchange would read instead of "next".
struct ShapeCase {
  const char* name;
  const char* script;
  std::vector<std::string> reads;  // the payloads of the successive reads
};

class ReplyShapeTest : public ExchangeTest, public ::testing::WithParamInterface<ShapeCase> {};

TEST_P(ReplyShapeTest, EachReadTakesOneWholeMessageAndLeavesTheRest) {
  ASSERT_TRUE(conn_->sendText(scripted(GetParam().script)).ok());
  for (const std::string& expected : GetParam().reads) {
    std::string out;
    common::Status status = conn_->readMessage(out);
    // Stops at the first failed read, since the reads after it on the same connection would only
    // repeat the failure.
    ASSERT_TRUE(status.ok()) << status.message();
    EXPECT_EQ(out, expected);
  }
  // Nothing more is waiting: the next exchange gets its own reply.
  EXPECT_EQ(exchange(scripted(R"("reply":"next")")), "next");
}

// Fragments are joined within a message, but messages are not joined with one another: "abcdef"
// with 2 messages of 3 fragments gives two reads, "abc" and "def". The binary "é" is the bytes C3
// A9, one to a message, and both are read because UTF-8 is required of text messages only. An
// empty message is a successful read that adds nothing, not a sign that none came.
INSTANTIATE_TEST_SUITE_P(
    Shapes, ReplyShapeTest,
    ::testing::Values(
        ShapeCase{"FragmentsJoined", R"("fragments":4,"reply":"{\"joined\":\"from four frames\"}")",
                  {R"({"joined":"from four frames"})"}},
        ShapeCase{"SeveralMessages", R"("messages":3,"reply":"abcdefghi")", {"abc", "def", "ghi"}},
        ShapeCase{"FragmentedMessages", R"("messages":2,"fragments":3,"reply":"abcdef")",
                  {"abc", "def"}},
        ShapeCase{"Binary", R"("binary":true,"reply":"{\"b\":1}")", {R"({"b":1})"}},
        ShapeCase{"BinaryNeedNotBeUtf8", R"("binary":true,"messages":2,"reply":"é")",
                  {"\xC3", "\xA9"}},
        ShapeCase{"SecondMessageStaysForTheNextRead",
                  R"("reply":"{\"first\":1}","extra":"{\"second\":2}")",
                  {R"({"first":1})", R"({"second":2})"}},
        ShapeCase{"EmptyMessage", R"("reply":"")", {""}}),
    [](const ::testing::TestParamInfo<ShapeCase>& info) { return info.param.name; });

TEST_F(ExchangeTest, PingIsAnsweredWithItsPayloadDuringTheRead) {
  EXPECT_EQ(exchange(scripted(R"("pingFirst":true,"reply":"one")")), "one");
  // Kept in a variable because the log is searched for this exact text below.
  std::string second = scripted(R"("reply":"two")");
  EXPECT_EQ(exchange(second), "two");
  // The pong left before the second request, so the stand-in saw it first.
  long pong = logIndex("pong: hello");
  // Checked first because a missing pong gives a negative index, which would pass the comparison
  // below.
  ASSERT_GE(pong, 0);
  EXPECT_LT(pong, logIndex("request: " + second));
}

TEST_F(ExchangeTest, PingWithoutPayloadIsAnsweredDuringTheRead) {
  EXPECT_EQ(exchange(scripted(R"("pingFirst":true,"pingPayload":"","reply":"one")")), "one");
  std::string second = scripted(R"("reply":"two")");
  EXPECT_EQ(exchange(second), "two");
  // With an empty payload the logged line ends right after the space.
  long pong = logIndex("pong: ");
  ASSERT_GE(pong, 0);
  EXPECT_LT(pong, logIndex("request: " + second));
}

TEST_F(ExchangeTest, MessagesOfTwentyMegabytesGoBothWays) {
  // 20u << 20 is 20,971,520 bytes. The markers replace as many characters as they have, so the
  // size stays the same, and a message that was cut or shifted shows at one end or the other. The
  // text travels inside the request and comes back as the reply, which loads both directions.
  std::string big(20u << 20, 'x');
  big.replace(0, 5, "first");
  big.replace(big.size() - 4, 4, "last");
  EXPECT_EQ(exchange(scripted(R"("reply":")" + big + "\"")), big);
}

TEST_F(ExchangeTest, ReplyOfTwentyMegabytesToASmallRequest) {
  // A request of 256 KiB, and a reply of 20 MiB that the stand-in makes by repetition.
  const std::string piece = std::string(1019, 'x') + "piece";
  // The piece is 1019 + 5 = 1024 bytes, and 20480 of them make 20,971,520 bytes, the 20 MiB
  // checked below.
  std::string request = scripted(R"("repeat":20480,"reply":")" + piece + "\"");
  // Inserted before the request's final brace, so the padding becomes a member of the outer
  // object, beside the script and not in it.
  request.insert(request.size() - 1, ",\"padding\":\"" + std::string(256u << 10, 'p') + "\"");
  std::string reply = exchange(request);
  // Must stop the test on a mismatch: with a reply shorter than the piece, the subtraction below
  // would wrap around and substr would throw.
  ASSERT_EQ(reply.size(), 20u << 20);
  EXPECT_EQ(reply.substr(0, piece.size()), piece);
  EXPECT_EQ(reply.substr(reply.size() - piece.size()), piece);
}

TEST_F(ExchangeTest, TextThatIsNotUtf8FailsTheConnection) {
  // "é" cut in two: each text message holds half a character.
  ASSERT_TRUE(conn_->sendText(scripted(R"("messages":2,"reply":"é")")).ok());
  std::string out;
  // The first read already fails: its message is the lone byte C3, a lead byte without its
  // continuation. The same split sent as binary is read without error in the shapes above.
  common::Status status = conn_->readMessage(out);
  EXPECT_EQ(status.kind(), common::ErrorKind::kConnection);
  EXPECT_TRUE(conn_->lost());
}

TEST_F(ExchangeTest, ReplyWithinTheReadDeadlineIsReadWhateverTheWriteDeadline) {
  ASSERT_TRUE(conn_->setWriteDeadline(Clock::now() + 500ms).ok());
  ASSERT_TRUE(conn_->sendText(scripted(R"("delayMs":1000,"reply":"late but in time")")).ok());
  ASSERT_TRUE(conn_->setReadDeadline(Clock::now() + 20s).ok());
  std::string out;
  common::Status status = conn_->readMessage(out);
  ASSERT_TRUE(status.ok()) << status.message();
  EXPECT_EQ(out, "late but in time");
}

TEST_F(ExchangeTest, PassedReadDeadlineTimesOutAndLosesTheConnectionUntilReopened) {
  ASSERT_TRUE(conn_->sendText(scripted(R"("noReply":true)")).ok());
  ASSERT_TRUE(conn_->setReadDeadline(Clock::now() + 300ms).ok());
  // A read that fails must leave the caller's buffer as it was; the check below relies on this
  // text.
  std::string out = "kept";
  common::Status status = conn_->readMessage(out);
  EXPECT_EQ(status.kind(), common::ErrorKind::kTimeout);
  EXPECT_THAT(status.message(), StartsWith("read " + signer_.url() + ": "));
  EXPECT_EQ(out, "kept");

  EXPECT_TRUE(conn_->lost());
  // A lost connection refuses new deadlines as well, so extending the time cannot revive it; only
  // reopen() does.
  EXPECT_FALSE(conn_->setReadDeadline(Clock::now() + 10s).ok());
  EXPECT_FALSE(conn_->setWriteDeadline(Clock::now() + 10s).ok());
  // The kind changes here: the call that ran out of time reports kTimeout, while later calls on
  // the lost connection report kConnection.
  EXPECT_EQ(conn_->sendText("{}").kind(), common::ErrorKind::kConnection);
  EXPECT_EQ(conn_->readMessage(out).kind(), common::ErrorKind::kConnection);

  // The same object is used again and keeps its address, so a caller need not build a new
  // connection after a timeout.
  common::Status reopened = conn_->reopen();
  ASSERT_TRUE(reopened.ok()) << reopened.message();
  EXPECT_FALSE(conn_->lost());
  EXPECT_EQ(conn_->url(), signer_.url());
  // The new connection has no deadline left over from the old one.
  EXPECT_EQ(exchange(scripted(R"("delayMs":500,"reply":"fresh")")), "fresh");
}

TEST_F(ExchangeTest, PassedWriteDeadlineFailsTheSend) {
  // A deadline already in the past is accepted when it is set and takes effect at the send. This
  // way the test depends neither on timing nor on how much the socket can buffer.
  ASSERT_TRUE(conn_->setWriteDeadline(Clock::now() - 1s).ok());
  common::Status status = conn_->sendText("{}");
  EXPECT_EQ(status.kind(), common::ErrorKind::kTimeout);
  EXPECT_TRUE(conn_->lost());
}

// One way for the signer to end the connection; `cause` is the part of the error text that tells
// it from the others.
struct EndCase {
  const char* name;
  const char* script;
  const char* cause;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case's name; without
// it the struct would be shown as raw bytes.
void PrintTo(const EndCase& c, std::ostream* os) { *os << c.name; }

class PeerEndsTest : public ExchangeTest, public ::testing::WithParamInterface<EndCase> {};

TEST_P(PeerEndsTest, ReadFailsAsAConnectionFailureAndTheConnectionIsLost) {
  ASSERT_TRUE(conn_->sendText(scripted(GetParam().script)).ok());
  // Keeps the test from hanging if the end goes unnoticed; the read would then report kTimeout and
  // fail the check of the kind.
  ASSERT_TRUE(conn_->setReadDeadline(Clock::now() + 20s).ok());
  std::string out;
  common::Status status = conn_->readMessage(out);
  EXPECT_EQ(status.kind(), common::ErrorKind::kConnection);
  EXPECT_THAT(status.message(), StartsWith("read " + signer_.url() + ": "));
  EXPECT_THAT(status.message(), HasSubstr(GetParam().cause));
  EXPECT_TRUE(conn_->lost());
  // A second read fails at once with the same kind, even where the first one ended on a bad frame
  // and not on a close.
  EXPECT_EQ(conn_->readMessage(out).kind(), common::ErrorKind::kConnection);
}

// A frame that breaks the protocol ends the connection too: the stream answers
// it with a close frame of its own and ends TLS, which the stand-in, still
// writing, does not end cleanly. The error names the frame, not that teardown.
INSTANTIATE_TEST_SUITE_P(
    Ends, PeerEndsTest,
    ::testing::Values(EndCase{"CloseFrame", R"("close":true)",
                              "the signer closed the connection (close code 1000)"},
                      EndCase{"DroppedConnection", R"("drop":true)",
                              "the signer dropped the connection"},
                      // "{}" in a text frame with RSV1 set: compressed, though nothing was negotiated.
                      EndCase{"CompressedFrame", R"("rawHex":"c1027b7d")",
                              "the signer sent a frame with reserved bits set, such as a compressed frame, which "
                              "was not negotiated"},
                      EndCase{"ReservedOpcode", R"("rawHex":"83027b7d")",
                              "the signer sent a frame with a reserved opcode"},
                      // A text frame holding 0xC3 0x28: a lead byte without its continuation.
                      EndCase{"TextNotUtf8", R"("rawHex":"8102c328")",
                              "the signer sent a text message that is not valid UTF-8"},
                      // "{}" in a text frame masked with the key 0.
                      EndCase{"MaskedFrame", R"("rawHex":"8182000000007b7d")",
                              "the signer sent a masked frame, which only a client may send"}),
    [](const ::testing::TestParamInfo<EndCase>& info) { return info.param.name; });

TEST_F(ExchangeTest, KilledSignerFailsTheRead) {
  // The signer is gone before the read begins, and no request is outstanding: the read must notice
  // the end by itself.
  signer_.kill();
  std::string out;
  EXPECT_EQ(conn_->readMessage(out).kind(), common::ErrorKind::kConnection);
  EXPECT_TRUE(conn_->lost());
}

TEST_F(ExchangeTest, CloseSendsStatus1000AndEndsTheConnection) {
  EXPECT_EQ(exchange(scripted(R"("reply":"{}")")), "{}");
  conn_->close();
  EXPECT_TRUE(signer_.waitForLogLine("close: 1000"));
  // A close from this side counts as lost too, so lost() does not tell a deliberate end from a
  // failure.
  EXPECT_TRUE(conn_->lost());
  EXPECT_EQ(conn_->sendText("{}").kind(), common::ErrorKind::kConnection);
}

TEST_F(ExchangeTest, CloseDoesNotWaitForTheSignersReply) {
  // The stand-in sleeps before it reads again, so it answers no close frame for a minute.
  ASSERT_TRUE(conn_->sendText(scripted(R"("delayMs":60000)")).ok());
  auto start = Clock::now();
  conn_->close();
  EXPECT_LT(Clock::now() - start, 10s);
}

TEST_F(ExchangeTest, DestroyingTheConnectionClosesItWithStatus1000) {
  // No close() is called, so the destructor has to send the close frame. The pointer is empty from
  // here on and must not be used.
  conn_.reset();
  EXPECT_TRUE(signer_.waitForLogLine("close: 1000"));
}

}  // namespace
}  // namespace connection
