// Runs that cannot be set up end with one line on the error output and exit
// status 1; a connection the signer drops is reopened for the next test.
#include "e2e/run_fixture.h"
#include "support/ports.h"

namespace {

using e2e::fatalLine;
using e2e::RunTest;
using e2e::scriptedEntry;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::MatchesRegex;
using testing::StartsWith;

// The stages are pinned by what each leaves behind: the port and URL lines are printed, both logs
// and the signed-files directory exist, and only then does the dial fail. Moving the connection
// ahead of the log creation would break this test.
TEST_F(RunTest, NoSignerEndsTheRunAtTheConnectionAfterTheLogsExist) {
  // An empty array is a valid catalogue, so nothing but the connection can end this run.
  testsupport::writeTextFile(dir_.path() / "cat.json", "[]");
  std::string port = std::to_string(testsupport::unusedLoopbackPort());
  auto outcome = runTestar({"-t", "cat.json", "-ws", port});
  EXPECT_EQ(outcome.exitStatus, 1);
  EXPECT_THAT(fatalLine(outcome), HasSubstr("wss://127.0.0.1:" + port + "/signer/"));
  EXPECT_THAT(fatalLine(outcome), HasSubstr(e2e::refusedCause()));
  // ElementsAre admits no further line, so the run must print neither a verdict nor a summary once
  // the dial has failed.
  EXPECT_THAT(consoleLines(outcome), ElementsAre("Usando porta WebSocket customizada: " + port,
                                                 "URL do servidor: wss://127.0.0.1:" + port + "/signer/"));
  EXPECT_TRUE(exists("synthetic.log"));
  EXPECT_TRUE(exists("detailed.log"));
  // The fatal line goes to the error output alone; the logs are created but stay empty.
  EXPECT_EQ(file("synthetic.log"), "");
  EXPECT_EQ(file("detailed.log"), "");
  EXPECT_TRUE(exists("arquivos-assinados"));
}

TEST_F(RunTest, UntrustedCertificateEndsTheRunNamingTheCause) {
  testsupport::StandinSigner untrusted(testsupport::untrustedCertificate());
  testsupport::writeTextFile(dir_.path() / "cat.json", "[]");
  auto outcome = runTestar({"-t", "cat.json", "-ws", std::to_string(untrusted.port())});
  EXPECT_EQ(outcome.exitStatus, 1);
  EXPECT_THAT(fatalLine(outcome), HasSubstr("certificate verify failed"));
}

TEST_F(RunTest, CertificateForAnotherHostIsRefused) {
  testsupport::StandinSigner elsewhere(testsupport::mismatchCertificate());
  testsupport::writeTextFile(dir_.path() / "cat.json", "[]");
  auto outcome = runTestar({"-t", "cat.json", "-ws", std::to_string(elsewhere.port())});
  EXPECT_EQ(outcome.exitStatus, 1);
  EXPECT_THAT(fatalLine(outcome), HasSubstr("certificate"));
}

// The port text is not checked when the arguments are read: "abc" is announced and put into the
// URL as it stands, and fails only at the dial. This also covers the -ws=VALUE spelling.
TEST_F(RunTest, AddressThatDoesNotParseEndsTheRunAtTheConnection) {
  testsupport::writeTextFile(dir_.path() / "cat.json", "[]");
  auto outcome = runTestar({"-t", "cat.json", "-ws=abc"});
  EXPECT_EQ(outcome.exitStatus, 1);
  EXPECT_THAT(consoleLines(outcome), ElementsAre("Usando porta WebSocket customizada: abc",
                                                 "URL do servidor: wss://127.0.0.1:abc/signer/"));
  EXPECT_THAT(fatalLine(outcome), HasSubstr("abc"));
}

// Each case breaks the catalogue at one of two stages, reading the file or decoding it, and the
// prefix tells which. The signer's handshake line then shows that the connection came first.
TEST_F(RunTest, CatalogueFailuresEndTheRunAfterTheConnection) {
  struct Case {
    std::vector<std::string> args;
    const char* content;  // nullptr: no file written
    const char* prefix;
  };
  // The cases are, in order: a file that does not exist, an empty file name, an object where the
  // array belongs, a string where a boolean belongs, and two byte-order marks, of which the second
  // is left in front of the array.
  const std::vector<Case> cases = {
      {{"-t", "missing.json"}, nullptr, "Error reading test messages file: "},
      {{"-t="}, nullptr, "Error reading test messages file: "},
      {{"-t", "cat.json"}, R"({"id":"x"})", "Error unmarshalling test messages: "},
      {{"-t", "cat.json"}, R"([{"expectedToFail":"true"}])", "Error unmarshalling test messages: "},
      {{"-t", "cat.json"}, "\xEF\xBB\xBF\xEF\xBB\xBF[]", "Error unmarshalling test messages: "},  // one mark is skipped
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.back());
    if (c.content) testsupport::writeTextFile(dir_.path() / "cat.json", c.content);
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"-ws", portText()});
    auto outcome = runTestar(args);
    EXPECT_EQ(outcome.exitStatus, 1);
    EXPECT_THAT(fatalLine(outcome), StartsWith(c.prefix));
    EXPECT_TRUE(exists("detailed.log"));
    // The connection was opened before the catalogue was read.
    EXPECT_TRUE(signer_->waitForLogLine(e2e::handshakeLogLine(portText())))
        << testing::PrintToString(signer_->logLines());
  }
}

// Pins the full wording, including the position that a tester uses to find the mistake.
TEST_F(RunTest, CatalogueFailuresSayWhereAndWhatToDo) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string content;  // empty: no file written
    std::string fatal;    // the whole line; for a missing file, its start
    std::string end;      // for a missing file, the end of the line ("": no word of a default)
  };
  // The length is given because the text holds zero bytes; without it the string would end at the
  // first one, after "[". The 10 bytes are the two-byte mark and four two-byte characters.
  const std::string utf16 = std::string("\xFF\xFE[\0]\0\r\0\n\0", 10);
  const std::vector<Case> cases = {
      {"the default catalogue is missing", {}, "",
       "Error reading test messages file: open arquivos-de-teste/nao-interativas.json: ",
       "; it is the default catalogue (-t FILE names another)"},
      {"a catalogue named by -t is missing", {"-t", "missing.json"}, "",
       "Error reading test messages file: open missing.json: ", ""},
      {"a syntax error", {"-t", "cat.json"}, "[\n  {\"id\": \"a\",}\n]",
       "Error unmarshalling test messages: cat.json: JSON syntax error at line 2, column 14 (offset 15): expected a "
       "string key", ""},
      {"a value of the wrong kind", {"-t", "cat.json"}, "[\n  {\"id\": \"T1\"},\n  {\"id\": \"T2\", \"fileName\": 7}\n]",
       "Error unmarshalling test messages: cat.json, line 3, column 28, entry #2 (id \"T2\"): cannot unmarshal number "
       "into field TestMessage.fileName of type string", ""},
      {"a UTF-16 catalogue", {"-t", "cat.json"}, utf16,
       "Error unmarshalling test messages: cat.json is UTF-16 text (little-endian, with a byte-order mark); save it "
       "as UTF-8", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (!c.content.empty()) testsupport::writeTextFile(dir_.path() / "cat.json", c.content);
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"-ws", portText()});
    auto outcome = runTestar(args);
    EXPECT_EQ(outcome.exitStatus, 1);
    if (c.content.empty()) {  // the file system's cause differs by platform
      EXPECT_THAT(fatalLine(outcome), StartsWith(c.fatal));
      // A file the tester named must not be described as the default one, so that word may not
      // appear.
      if (c.end.empty()) {
        EXPECT_THAT(fatalLine(outcome), testing::Not(HasSubstr("default")));
      } else {
        EXPECT_THAT(fatalLine(outcome), testing::EndsWith(c.end));
      }
    } else {
      EXPECT_EQ(fatalLine(outcome), c.fatal);
    }
  }
}

// The suffix becomes part of the log file names, so a slash in it points into a directory, and the
// run does not create that directory.
TEST_F(RunTest, SuffixIntoAMissingDirectoryEndsTheRun) {
  auto outcome = runCatalogue("[]", {"-suffix", "no/such"});
  EXPECT_EQ(outcome.exitStatus, 1);
  EXPECT_THAT(fatalLine(outcome), StartsWith("Failed to create synthetic log file: "));
}

TEST_F(RunTest, UpdateLineComesBeforeTheLogsAndIsInNone) {
  auto outcome = runCatalogue("[" + scriptedEntry("U", "{}") + "]", {"-update"});
  EXPECT_EQ(outcome.exitStatus, 0) << outcome.err;
  auto lines = consoleLines(outcome);
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[2], "Update mode enabled: Golden files will be updated.");
  EXPECT_THAT(file("synthetic.log"), testing::Not(HasSubstr("Update mode")));
  EXPECT_TRUE(exists("golden_files/U.golden"));
}

// The lost connection costs only the test that was waiting on it: GONE fails, AFTER passes on a
// new connection, and the exit status is still 1 because of GONE.
TEST_F(RunTest, DroppedOrClosedConnectionIsReopenedForTheNextTest) {
  // The word is spliced in as a script member, giving "drop":true or "close":true. Both runs share
  // one directory, and the exact line counts below hold only if each run starts its logs afresh.
  for (const char* how : {"drop", "close"}) {
    SCOPED_TRACE(how);
    auto outcome = runCatalogue(std::string(R"([
      {"id":"GONE","messageContent":{"command":"sign","type":"text","standin":{")") + how + R"(":true}}},
      )" + scriptedEntry("AFTER", "{}") + "]");
    EXPECT_EQ(outcome.exitStatus, 1);
    EXPECT_THAT(synthetic(), ElementsAre("ID: GONE, Status: Failure, Command: sign",
                                         "ID: AFTER, Status: Success, Command: sign"));
    auto details = detailed();
    // Guards the fixed indexes: the receive error is at 1 and the reconnection at 3, so reopening
    // is logged after the failure and tied to the test that needs it.
    ASSERT_EQ(details.size(), 5u);
    EXPECT_THAT(details[1], StartsWith("Error receiving response for message ID GONE: "));
    EXPECT_EQ(details[3], "Reconnected to wss://127.0.0.1:" + portText() + "/signer/ before message ID AFTER");
  }
}

TEST_F(RunTest, EndStepsCloseTheConnectionWithNormalClosure) {
  auto outcome = runCatalogue("[" + scriptedEntry("C", "{}") + "]");
  EXPECT_EQ(outcome.exitStatus, 0);
  EXPECT_TRUE(signer_->waitForLogLine("close: 1000")) << testing::PrintToString(signer_->logLines());
}

}  // namespace
