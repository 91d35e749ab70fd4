// A signer that sends messages nobody asked for, and a console or log file
// that cannot be written: every verdict is still judged on its own response
// and still reaches the tester.
#include <unistd.h>

#include <filesystem>

#include "e2e/run_fixture.h"
#include "support/testar_command.h"

namespace {

namespace fs = std::filesystem;
using e2e::RunTest;
using e2e::scriptedEntry;
using testing::Contains;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::Not;
using testing::StartsWith;

const char* const kWarning = "Warning: the signer sent messages that no request asked for; see detailed.log";

/// An entry that the stand-in answers with its generated response, then one
/// more message, `extra`.
std::string withExtra(const std::string& id, const std::string& command, const std::string& extra) {
  // The extra message is JSON text that travels inside another JSON string, so jsonString() has to
  // escape its quotes; pasted in raw, they would end the string early and spoil the catalogue.
  return R"({"id":")" + id + R"(","messageContent":{"command":")" + command +
         R"(","type":"text","standin":{"extra":)" + e2e::jsonString(extra) + "}}}";
}

std::string plain(const std::string& id, const std::string& command) {
  return R"({"id":")" + id + R"(","messageContent":{"command":")" + command + R"(","type":"text"}})";
}

TEST_F(RunTest, MessageAfterAResponseFailsItsTestAndNeverBecomesTheNextTestsResponse) {
  // Without the discard, B (an unknown command, which the signer refuses)
  // would pass on A's extra message, and every later verdict would shift.
  auto outcome = runCatalogue("[" + withExtra("A", "sign", R"({"signature":"not A's"})") + "," +
                              plain("B", "nonsense") + "," + withExtra("C", "sign", "{}") + "," +
                              plain("D", "sign") + "]");

  EXPECT_EQ(outcome.exitStatus, 1);
  EXPECT_THAT(synthetic(),
              ElementsAre("ID: A, Status: Failure, Command: sign, Error: the signer answered with 2 messages, not one",
                          "ID: B, Status: Failure, Command: nonsense, Error: Unknown command: nonsense",
                          "ID: C, Status: Failure, Command: sign, Error: the signer answered with 2 messages, not one",
                          "ID: D, Status: Success, Command: sign"));
  // The signed file follows the first answer.
  EXPECT_THAT(file("arquivos-assinados/A.txt"), StartsWith("stand-in signature of "));
  const auto details = detailed();
  EXPECT_THAT(details, Contains("Discarded unexpected message from the signer after the response for message ID A: "
                                R"({"signature":"not A's"})"));
  EXPECT_THAT(details, Contains("Discarded unexpected message from the signer after the response for message ID C: {}"));
  // Once per run, however many there were.
  EXPECT_THAT(testsupport::stripTimestamps(outcome.err), ElementsAre(kWarning));
}

struct AnsweredTwiceCase {
  const char* name;
  std::string entry;  // of the test answered twice, id T
  std::vector<std::string> args;
  std::string line;   // T's verdict line
};

class AnsweredTwiceTest : public RunTest, public testing::WithParamInterface<AnsweredTwiceCase> {};

TEST_P(AnsweredTwiceTest, TheSecondMessageIsTheTestsAndTheNextTestGetsItsOwnAnswer) {
  const AnsweredTwiceCase& c = GetParam();
  auto outcome = runCatalogue("[" + c.entry + "," + plain("NEXT", "sign") + "]", c.args);
  EXPECT_EQ(outcome.exitStatus, 1);
  const auto lines = synthetic();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], c.line);
  EXPECT_THAT(lines[1], StartsWith("ID: NEXT, ")) << "judged on its own answer";
  EXPECT_THAT(lines[1], Not(HasSubstr("Failure")));
  EXPECT_THAT(detailed(), Contains(StartsWith("Discarded unexpected message from the signer after the response for "
                                              "message ID T: ")));
  EXPECT_THAT(testsupport::stripTimestamps(outcome.err), Contains(kWarning));
}

INSTANTIATE_TEST_SUITE_P(
    Signers, AnsweredTwiceTest,
    testing::Values(
        AnsweredTwiceCase{"ExpectedToFail",
                          R"({"id":"T","expectedToFail":true,"messageContent":{"command":"sign","type":"text",)"
                          R"("standin":{"reply":"{\"error\":\"PIN incorreto\"}","extra":"{\"error\":\"again\"}"}}})",
                          {},
                          "ID: T, Status: Failure, Command: sign, Error: the signer answered with 2 messages, not one"},
        AnsweredTwiceCase{"InUpdateMode", withExtra("T", "sign", R"({"signature":"second"})"), {"-update"},
                          "ID: T, Status: Failure, Command: sign, Error: the signer answered with 2 messages, not one"},
        AnsweredTwiceCase{"AnInvalidAnswerAndItsRest",
                          e2e::scriptEntry("T", R"("reply":"oops{\"signature\":\"rest\"}","messages":2)"), {},
                          "ID: T, Status: Failure, Command: sign"},
        AnsweredTwiceCase{"AnErrorKeepsItsLine", withExtra("T", "nonsense", "{}"), {},
                          "ID: T, Status: Failure, Command: nonsense, Error: Unknown command: nonsense"}),
    [](const testing::TestParamInfo<AnsweredTwiceCase>& info) { return info.param.name; });

TEST_F(RunTest, GoldenFileAndSignedFileFollowTheFirstAnswer) {
  auto outcome = runCatalogue("[" + withExtra("T", "sign", R"({"signature":"second"})") + "]", {"-update"});
  EXPECT_EQ(outcome.exitStatus, 1);
  EXPECT_THAT(file("arquivos-assinados/T.txt"), StartsWith("stand-in signature of "));
  EXPECT_THAT(file("golden_files/T.golden"), HasSubstr("stand-in signature of "));
}

TEST_F(RunTest, OneJsonValuePerMessage) {
  // A second value in the answer's message makes the answer unreadable: no
  // file, no golden file. Blanks after the value, or a message of blanks
  // alone, are no answer and make nothing fail.
  auto outcome = runCatalogue("[" + scriptedEntry("TWO", "{\"signature\":\"QUJD\"}\n{\"b\":2}") + "," +
                                  scriptedEntry("BLANKS", "{\"a\":1} \r\n") + "," + withExtra("BLANK", "sign", " \n\t\r") +
                                  "," + plain("NEXT", "sign") + "]",
                              {"-update"});
  EXPECT_EQ(outcome.exitStatus, 1);
  EXPECT_THAT(synthetic(), ElementsAre("ID: TWO, Status: Failure, Command: sign",
                                       "ID: BLANKS, Golden file updated: BLANKS.golden",
                                       "ID: BLANK, Golden file updated: BLANK.golden",
                                       "ID: NEXT, Golden file updated: NEXT.golden"));
  EXPECT_FALSE(exists("arquivos-assinados/TWO.txt"));
  EXPECT_FALSE(exists("golden_files/TWO.golden"));
  const auto details = detailed();
  EXPECT_THAT(details, Contains("Error receiving response for message ID TWO: data follows the JSON value in its "
                                "message: "));
  EXPECT_THAT(details, Contains("!NOPREFIX!{\"b\":2}"));
  EXPECT_THAT(details, Not(Contains(HasSubstr("Received response for message ID TWO"))));
  EXPECT_THAT(details, Not(Contains(HasSubstr("Discarded"))));
  EXPECT_EQ(outcome.err, "") << "neither data in the same message nor blank messages are unasked messages";
}

TEST_F(RunTest, TheSignersErrorTextCannotForgeAVerdictLine) {
  const std::string forged = "PIN\nID: FAKE, Status: Success, Command: sign\r\x1b[2K\xc2\x9b" "31m\xe2\x80\xae.exe";
  auto outcome = runCatalogue("[" + scriptedEntry("BAD", R"({"error":)" + e2e::jsonString(forged) + "}") + "]",
                              {"-junit", "run.xml"});
  EXPECT_EQ(outcome.exitStatus, 1);
  const std::string escaped =
      "PIN\\nID: FAKE, Status: Success, Command: sign\\r\\u001b[2K\\u009b31m\\u202e.exe";
  EXPECT_THAT(synthetic(), ElementsAre("ID: BAD, Status: Failure, Command: sign, Error: " + escaped));
  const auto console = consoleLines(outcome);
  EXPECT_THAT(console, Contains("ID: BAD, Status: Failure, Command: sign, Error: " + escaped));
  EXPECT_THAT(console, Contains("  BAD: Failure: error: " + escaped));
  EXPECT_THAT(console, Not(Contains(HasSubstr("FAKE, Status: Success, Command: sign\r"))));
  EXPECT_THAT(outcome.out, Not(HasSubstr("\x1b"))) << "nothing reaches the terminal raw";
  EXPECT_THAT(file("run.xml"), HasSubstr("message=\"Failure: error: " + escaped + "\""));
  // The detailed log keeps the response as the signer sent it.
  EXPECT_THAT(detailed(), Contains("Received response for message ID BAD: map[error:PIN"));
  EXPECT_THAT(detailed(), Contains("!NOPREFIX!ID: FAKE, Status: Success, Command: sign\r\x1b[2K\xc2\x9b" "31m\xe2\x80\xae.exe]"));
}

TEST_F(RunTest, MessageThatNeverFinishesArrivingAfterAnAnswerFailsItsTestAndTheConnectionIsReopened) {
  // A's answer is one whole frame "{}" and the first 2 bytes of a 10-byte
  // frame that never comes: the signer began a second message for A. The
  // look for it ends with the connection, says why, and B starts on a new one.
  auto outcome = runCatalogue(
      R"([{"id":"A","messageContent":{"command":"sign","type":"text","standin":{"rawHex":"81027b7d810a6162"}}},)" +
          plain("B", "sign") + "]",
      {"-timeout", "1"});
  EXPECT_EQ(outcome.exitStatus, 1) << outcome.err;
  EXPECT_THAT(synthetic(), ElementsAre("ID: A, Status: Failure, Command: sign, Error: the signer answered with 2 "
                                       "messages, not one",
                                       "ID: B, Status: Success, Command: sign"));
  const auto details = detailed();
  EXPECT_THAT(details, Contains(StartsWith("Error receiving unexpected message after the response for message ID A: ")));
  EXPECT_THAT(details, Contains(StartsWith("Reconnected to wss://127.0.0.1:" + portText() + "/signer/ before message ID B")));
}

TEST_F(RunTest, CleanRunWarnsOfNothing) {
  // This is the counterpart to the tests above: with one reply for each request, neither kind of
  // "Discarded" line may appear, nor anything on standard error.
  auto outcome = runCatalogue("[" + plain("A", "sign") + "," + plain("B", "sign") + "]");
  EXPECT_EQ(outcome.exitStatus, 0);
  EXPECT_EQ(outcome.err, "");
  EXPECT_THAT(detailed(), Not(Contains(HasSubstr("Discarded"))));
}

TEST_F(RunTest, VerdictsReachTheConsoleWhenTheSyntheticLogCannotBeWritten) {
  // On Linux, /dev/full opens normally and fails each write as if the disk were full. The link has
  // to exist before the run, so that the harness opens it under the log's usual name.
  fs::create_symlink("/dev/full", dir_.path() / "synthetic.log");
  auto outcome = runCatalogue("[" + plain("A", "sign") + "," + plain("B", "nonsense") + "]");
  // The status is 1 because B fails, not because of the log: a run with an unwritable log whose
  // tests pass ends with 0, as the next test shows.
  EXPECT_EQ(outcome.exitStatus, 1);
  const auto console = consoleLines(outcome);
  EXPECT_THAT(console, Contains("ID: A, Status: Success, Command: sign"));
  EXPECT_THAT(console, Contains(StartsWith("ID: B, Status: Failure, Command: nonsense")));
  // Reported once, naming the log file and the cause.
  EXPECT_THAT(testsupport::stripTimestamps(outcome.err),
              ElementsAre("Error writing to synthetic.log: write synthetic.log: " + e2e::diskFullCause()));
}

TEST_F(RunTest, AFailedDetailedLogWriteIsReportedToo) {
  fs::create_symlink("/dev/full", dir_.path() / "detailed.log");
  auto outcome = runCatalogue("[" + plain("A", "sign") + "]");
  EXPECT_EQ(outcome.exitStatus, 0);
  // ElementsAre with a single matcher also demands that this is the only line on standard error,
  // so a repeated report of the same failure would not pass.
  EXPECT_THAT(testsupport::stripTimestamps(outcome.err),
              ElementsAre("Error writing to detailed.log: write detailed.log: " + e2e::diskFullCause()));
  EXPECT_THAT(synthetic(), ElementsAre("ID: A, Status: Success, Command: sign"));
}

struct HostileCase {
  const char* name;
  const char* header;  // a binary frame header announcing a huge payload
};

// RunTest already derives from testing::Test, so the parameter comes from WithParamInterface;
// TestWithParam would bring in a second Test base.
class HostileFrameRunTest : public RunTest, public testing::WithParamInterface<HostileCase> {};

TEST_P(HostileFrameRunTest, AnnouncedLengthCostsNoMemoryAndTheNextTestRuns) {
  const std::string raw = std::string(GetParam().header) + std::string(36, 'a');
  testsupport::writeTextFile(
      dir_.path() / "cat.json",
      R"([{"id":"HOSTILE","messageContent":{"command":"sign","type":"text","standin":{"rawHex":")" + raw +
          R"(","drop":true}}},)" + plain("NEXT", "sign") + "]");
  testsupport::RunOptions options = runOptions();
  // Memory reserved for the announced length is not resident, so the peak
  // resident size alone would not see it: the address space is bounded too
  // (where a limit can bound testar), and a reservation then runs out.
#ifndef TESTAR_SANITIZED
  if (!testsupport::testarUnderWine()) options.addressSpaceLimitMiB = 400;
#endif
  auto outcome = testsupport::runTestar({"-t", "cat.json", "-ws", portText()}, options);

  EXPECT_EQ(outcome.exitStatus, 1);
  EXPECT_THAT(synthetic(), ElementsAre("ID: HOSTILE, Status: Failure, Command: sign",
                                       "ID: NEXT, Status: Success, Command: sign"));
  EXPECT_LT(outcome.peakResidentKiB, 200 * 1024) << "memory followed the announced length";
  EXPECT_THAT(detailed(), Not(Contains(HasSubstr("out of memory")))) << "memory was reserved for the announced length";
  EXPECT_THAT(consoleLines(outcome), Contains(StartsWith("  HOSTILE: Failure: ")));
}

INSTANTIATE_TEST_SUITE_P(Frames, HostileFrameRunTest,
                         testing::Values(HostileCase{"OneGibibyte", "827f0000000040000000"},
                                         HostileCase{"TwoToTheFortieth", "827f0000010000000000"}),
                         [](const testing::TestParamInfo<HostileCase>& info) { return info.param.name; });

}  // namespace
