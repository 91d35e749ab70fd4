// A signer that breaks the WebSocket protocol: each frame that does fails its
// test as a connection failure, whose reason (in the detailed log, the failure
// list and the JUnit report) names what the signer sent, never the TLS
// teardown that follows; the next test runs on a new connection.
#include <string>
#include <vector>

#include "e2e/run_fixture.h"

namespace {

using e2e::RunTest;
using testing::Contains;
using testing::ElementsAreArray;
using testing::HasSubstr;
using testing::Not;
using testing::StartsWith;

struct FaultCase {
  const char* id;
  const char* script;  // the stand-in's script for the test's request
  const char* cause;   // the reason, after "read URL: "
  bool whole;          // the cause is the whole reason (else its beginning: the platform's words follow)
};

const FaultCase kFaults[] = {
    // "{}" in a text frame with RSV1 set: compressed, though nothing was negotiated.
    {"COMPRESSED", R"("rawHex":"c1027b7d")",
     "the signer sent a frame with reserved bits set, such as a compressed frame, which was not negotiated", true},
    {"OPCODE", R"("rawHex":"83027b7d")", "the signer sent a frame with a reserved opcode", true},
    // A text frame holding 0xC3 0x28: a lead byte without its continuation.
    {"UTF8", R"("rawHex":"8102c328")", "the signer sent a text message that is not valid UTF-8", true},
    // "{}" in a text frame masked with the key 0.
    {"MASKED", R"("rawHex":"8182000000007b7d")", "the signer sent a masked frame, which only a client may send",
     true},
    // The ends of a connection keep their own words.
    {"CLOSE", R"("close":true)", "the signer closed the connection (close code 1000)", true},
    {"DROP", R"("drop":true)", "the signer dropped the connection (", false},
};

TEST_F(RunTest, AFrameThatBreaksTheProtocolFailsItsTestNamingWhatTheSignerSent) {
  std::string catalogue = "[";
  for (const FaultCase& fault : kFaults) catalogue += e2e::scriptEntry(fault.id, fault.script) + ",";
  catalogue += e2e::scriptEntry("AFTER", R"("reply":"{}")") + "]";
  auto outcome = runCatalogue(catalogue, {"-junit", "run.xml"});
  EXPECT_EQ(outcome.exitStatus, 1) << outcome.err;

  std::vector<std::string> verdicts;
  for (const FaultCase& fault : kFaults) {
    verdicts.push_back("ID: " + std::string(fault.id) + ", Status: Failure, Command: sign");
  }
  verdicts.push_back("ID: AFTER, Status: Success, Command: sign");
  EXPECT_THAT(synthetic(), ElementsAreArray(verdicts));

  const auto details = detailed();
  const auto console = consoleLines(outcome);
  const std::string xml = file("run.xml");
  for (const FaultCase& fault : kFaults) {
    SCOPED_TRACE(fault.id);
    const std::string logged = "Error receiving response for message ID " + std::string(fault.id) +
                               ": read wss://127.0.0.1:" + portText() + "/signer/: " + fault.cause;
    const std::string listed = "  " + std::string(fault.id) + ": Failure: " + fault.cause;
    if (fault.whole) {
      EXPECT_THAT(details, Contains(logged));
      EXPECT_THAT(console, Contains(listed));
      EXPECT_THAT(xml, HasSubstr("message=\"Failure: " + std::string(fault.cause) + "\""));
    } else {
      EXPECT_THAT(details, Contains(StartsWith(logged)));
      EXPECT_THAT(console, Contains(StartsWith(listed)));
    }
  }
  EXPECT_THAT(details, Not(Contains(HasSubstr("close notify"))));
}

}  // namespace
