// A signer that answers too late: the test times out, the connection is
// dropped, and the late answer is never judged as the next test's response.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "config/settings.h"
#include "report/verdict_tally.h"
#include "requests/process_and_send.h"
#include "support/memory_sink.h"
#include "support/signer_fixture.h"
#include "support/temp_dir.h"

namespace {

using testing::ElementsAre;
using testing::StartsWith;

// Both exchanges share one connection object, because the point is what the first leaves behind
// for the second.
TEST(TimeoutTest, LateAnswerTimesOutAndTheNextTestGetsItsOwnResponse) {
  testsupport::trustTestCa();
  testsupport::StandinSigner signer;
  testsupport::TempDir dir;
  auto opened = connection::SignerConnection::open(signer.url(), std::chrono::seconds(1));
  ASSERT_TRUE(opened.ok()) << opened.message();
  // The reference points into what opened holds, so opened has to outlive every use of ws,
  // including the captures in send.
  connection::SignerConnection& ws = *opened.value();
  testsupport::MemorySink syntheticSink, detailedSink;
  logging::LineLogger synthetic(syntheticSink), detailed(detailedSink);
  config::RunSettings settings;
  // SLOW is answered after 2500 ms, so the limit of one second passes about 1.5 seconds before its
  // reply is sent.
  settings.testTimeout = std::chrono::seconds(1);
  const std::string outputDir = dir.path().string();
  auto send = [&](const std::string& id, const std::string& content) {
    requests::ExchangeInput test;
    test.content = content;
    test.messageID = id;
    test.outputDir = outputDir;
    requests::Verdict verdict = requests::ProcessAndSend(ws, test, settings, detailed).verdict;
    synthetic.log(report::syntheticLine(verdict));
    return verdict.passed();
  };

  EXPECT_FALSE(send("SLOW", R"({"command":"sign","type":"text","standin":{"delayMs":2500,"reply":"{\"late\":true}"}})"));
  // The lost mark is what makes the next exchange reconnect. A connection kept open could still
  // deliver SLOW's reply, and NEXT would read it as its own.
  EXPECT_TRUE(ws.lost());
  EXPECT_TRUE(send("NEXT", R"({"command":"sign","type":"text","standin":{"reply":"{\"mine\":true}"}})"));

  EXPECT_THAT(syntheticSink.lines(), ElementsAre("ID: SLOW, Status: Timeout, Command: sign",
                                                 "ID: NEXT, Status: Success, Command: sign"));
  auto lines = detailedSink.lines();
  // The reconnection has to be logged between the two exchanges. The replies differ in content, so
  // "mine" in the last line proves whose answer was read.
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_THAT(lines[1], StartsWith("Error receiving response for message ID SLOW: "));
  EXPECT_EQ(lines[3], "Reconnected to " + signer.url() + " before message ID NEXT");
  EXPECT_EQ(lines[4], "Received response for message ID NEXT: map[mine:true]");
  ws.close();
}

}  // namespace
