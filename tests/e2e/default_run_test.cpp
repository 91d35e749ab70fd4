// A default run end to end: the console, both logs and the exit status for
// every verdict, against the stand-in signer over TLS.
#include "e2e/run_fixture.h"
#include "support/testar_command.h"

namespace {

using e2e::RunTest;
using e2e::scriptedEntry;
using testing::ElementsAre;
using testing::ElementsAreArray;

TEST_F(RunTest, AllPassingRunPrintsHeaderVerdictsSummaryAndExitsZero) {
  auto outcome = runCatalogue(R"([
    {"id":"PDF-1","messageContent":{"command":"sign","type":"pdf","document":"a"}},
    {"id":"XML-1","messageContent":{"command":"signxml","documents":["<a/>"]}}
  ])");
  EXPECT_EQ(outcome.exitStatus, 0) << outcome.err;
  EXPECT_EQ(outcome.err, "");
  std::vector<std::string> expected = {
      "Usando porta WebSocket customizada: " + portText(),
      "URL do servidor: wss://127.0.0.1:" + portText() + "/signer/",
      "Iniciando testes de 2 mensagens. Resultados:",
      std::string(52, '='),
      "ID: PDF-1, Status: Success, Command: sign",
      "ID: XML-1, Status: Success, Command: signxml",
  };
  // The arguments are total, passed and failed; the failed tests' reasons, when there are some,
  // come as a fourth one. Here the expected console is six opening and verdict lines followed by
  // the summary.
  for (auto& line : e2e::summary(2, 2, 0)) expected.push_back(line);
  EXPECT_THAT(consoleLines(outcome), ElementsAreArray(expected));
  // The synthetic log holds the verdict lines alone, without the header or summary that the
  // console has.
  EXPECT_THAT(synthetic(), ElementsAre("ID: PDF-1, Status: Success, Command: sign",
                                       "ID: XML-1, Status: Success, Command: signxml"));
  auto details = detailed();
  ASSERT_GE(details.size(), 6u);  // the XML signatures carry their line breaks into the log
  // The log lists the request's members sorted by name: the catalogue gives command, type,
  // document and the line shows command, document, type.
  EXPECT_EQ(details[0], "Sending request for message ID PDF-1: map[command:sign document:a type:pdf]");
  EXPECT_THAT(details[1], testing::StartsWith("Received response for message ID PDF-1: map[signature:"));
  EXPECT_THAT(details[1], testing::Not(testing::HasSubstr("notAfterDateCertificate")));
  EXPECT_THAT(details[1], testing::Not(testing::HasSubstr("SignatureValue")));
  // The expected byte count is read from the file on disk, so the logged size is held against what
  // was really written and not against a constant.
  EXPECT_EQ(details[2], "✅ Saved signed file: " + testsupport::testarPath("arquivos-assinados/PDF-1.pdf") + " (" +
                            std::to_string(file("arquivos-assinados/PDF-1.pdf").size()) + " bytes)");
  // Looked up by content, not by index, because the line breaks inside the XML signatures shift
  // whatever follows them. One signxml request leaves two files here, numbered from 0.
  EXPECT_THAT(details, testing::Contains("Saved signed file: " + testsupport::testarPath("arquivos-assinados/XML-1-0.xml")));
  EXPECT_THAT(details, testing::Contains("Saved signed file: " + testsupport::testarPath("arquivos-assinados/XML-1-1.xml")));
  // The signer saw the request in the wire form, with the Origin it expects.
  EXPECT_TRUE(signer_->waitForLogLine(R"(request: {"command":"sign","document":"a","type":"pdf"})"));
}

// Thirteen scripted replies in one run pin how a reply becomes a verdict. An "error" member counts
// by its presence, so even a null one fails the test; expectedToFail turns that round. A null
// reply passes like an empty object, actionCanceled cancels as the boolean true but not as the
// string "true", and a reply that is an array or not JSON fails.
TEST_F(RunTest, EveryDefaultVerdictWithItsLines) {
  auto outcome = runCatalogue("[" +
      scriptedEntry("OK", R"({"b":1.50,"a":"x"})") + "," +
      scriptedEntry("ERR-S", R"({"error":"bad pin"})") + "," +
      scriptedEntry("ERR-N", R"({"error":null})") + "," +
      scriptedEntry("ERR-O", R"({"error":{"code":7,"why":"no card"}})") + "," +
      scriptedEntry("EXP-D", R"({"error":"x"})", R"(,"expectedToFail":true,"description":"refused")") + "," +
      scriptedEntry("EXP", R"({"error":"x"})", R"(,"expectedToFail":true)") + "," +
      scriptedEntry("SHOULD-D", R"({})", R"(,"expectedToFail":true,"description":"refused")") + "," +
      scriptedEntry("SHOULD", R"({})", R"(,"expectedToFail":true)") + "," +
      scriptedEntry("NULL", "null") + "," +
      scriptedEntry("CANCEL", R"({"actionCanceled":true})") + "," +
      scriptedEntry("NOT-CANCEL", R"({"actionCanceled":"true"})") + "," +
      scriptedEntry("ARRAY", R"([1,2])") + "," +
      scriptedEntry("TEXT", "not json") + "]");
  EXPECT_EQ(outcome.exitStatus, 1);
  // Verdicts stand in catalogue order. An error that is not a string is still printed: null as
  // <nil>, an object as map[...] with its members sorted.
  EXPECT_THAT(synthetic(), ElementsAre(
      "ID: OK, Status: Success, Command: sign",
      "ID: ERR-S, Status: Failure, Command: sign, Error: bad pin",
      "ID: ERR-N, Status: Failure, Command: sign, Error: <nil>",
      "ID: ERR-O, Status: Failure, Command: sign, Error: map[code:7 why:no card]",
      "ID: EXP-D, Status: Success (Expected Failure: refused), Command: sign",
      "ID: EXP, Status: Success (Expected Failure), Command: sign",
      "ID: SHOULD-D, Status: Failure (Should have failed: refused), Command: sign",
      "ID: SHOULD, Status: Failure (Should have failed), Command: sign",
      "ID: NULL, Status: Success, Command: sign",
      "ID: CANCEL, Status: Cancelled, Command: sign",
      "ID: NOT-CANCEL, Status: Success, Command: sign",
      "ID: ARRAY, Status: Failure, Command: sign",
      "ID: TEXT, Status: Failure, Command: sign"));
  auto tail = consoleLines(outcome);
  // Keeps the closing summary and drops the header and verdicts. The 15 must equal the length of
  // the summary expected below, so a new entry that fails changes this number too.
  tail.erase(tail.begin(), tail.end() - 15);
  // The 13 tests split into 5 successes (OK, EXP-D, EXP, NULL, NOT-CANCEL) and 8 others; a
  // cancelled test counts as failed. Each of the 8 has its reason line, in run order. For TEXT,
  // the reply "not json" begins like the literal null, so the syntax error falls on the 'o' at
  // offset 1, not on the 'n' at offset 0.
  EXPECT_THAT(tail, ElementsAreArray(e2e::summary(13, 5, 8, {
      "  ERR-S: Failure: error: bad pin",
      "  ERR-N: Failure: error: <nil>",
      "  ERR-O: Failure: error: map[code:7 why:no card]",
      "  SHOULD-D: Should have failed: refused",
      "  SHOULD: Should have failed",
      "  CANCEL: Cancelled",
      "  ARRAY: Failure: the response is an array, not a JSON object",
      "  TEXT: Failure: JSON syntax error at offset 1: unexpected 'o' inside the literal null",
  })));

  auto details = detailed();
  // Compares whole lines, so a line that merely contains the expected text does not count.
  auto has = [&](const std::string& line) {
    return std::find(details.begin(), details.end(), line) != details.end();
  };
  // The reply was {"b":1.50,"a":"x"}: members are sorted, but the number keeps the digits the
  // signer sent, including its final zero.
  EXPECT_TRUE(has("Received response for message ID OK: map[a:x b:1.50]"));
  EXPECT_TRUE(has("Received response for message ID NULL: map[]"));
  EXPECT_TRUE(has(R"(Sending request for message ID EXP-D (Expected to FAIL - refused): map[command:sign standin:map[reply:{"error":"x"}] type:text])"));
  // Without a description the marker keeps its dash and space, followed by nothing.
  EXPECT_TRUE(has(R"(Sending request for message ID EXP (Expected to FAIL - ): map[command:sign standin:map[reply:{"error":"x"}] type:text])"));
  // Nothing about a cancelled response reaches the detailed log.
  for (const auto& line : details) EXPECT_THAT(line, testing::Not(testing::StartsWith("Received response for message ID CANCEL:")));
  int errors = 0;
  for (const auto& line : details) {
    // rfind from position 0 can match only at the start of the line, which makes it a prefix test;
    // the wording after the ID is left open. One line for ARRAY and one for TEXT make the 2
    // expected below.
    if (line.rfind("Error receiving response for message ID ARRAY: ", 0) == 0) ++errors;
    if (line.rfind("Error receiving response for message ID TEXT: ", 0) == 0) ++errors;
  }
  EXPECT_EQ(errors, 2);
}

// The first four entries have no request object that can be read: it is absent, an array, a
// string, or holds 1e400, which is beyond the range of a double (about 1.8e308). NUMCMD marks the
// border: a command that is a number does not stop the request, which is sent and passes, but its
// verdict shows an empty command.
TEST_F(RunTest, RequestsThatCannotBeReadFailWithoutBeingSent) {
  auto outcome = runCatalogue(R"([
    {"id":"NONE"},
    {"id":"ARR","messageContent":[1]},
    {"id":"STR","messageContent":"sign"},
    {"id":"BIG","messageContent":{"n":1e400}},
    {"id":"NUMCMD","messageContent":{"command":5,"standin":{"reply":"{}"}}}
  ])");
  EXPECT_EQ(outcome.exitStatus, 1);
  EXPECT_THAT(synthetic(), ElementsAre("ID: NONE, Status: Failure, Command: ",
                                       "ID: ARR, Status: Failure, Command: ",
                                       "ID: STR, Status: Failure, Command: ",
                                       "ID: BIG, Status: Failure, Command: ",
                                       "ID: NUMCMD, Status: Success, Command: "));
  auto details = detailed();
  ASSERT_GE(details.size(), 4u);
  for (int i = 0; i < 4; ++i) {
    EXPECT_THAT(details[i], testing::StartsWith("Error unmarshalling JSON for message ID "));
  }
  // This line follows directly on the four errors, so no "Sending request" line was logged for the
  // unreadable entries.
  EXPECT_EQ(details[4], "Sending request for message ID NUMCMD: map[command:5 standin:map[reply:{}]]");
}

// One request is checked in its two written forms, the JSON on the wire and the map in the
// detailed log, which differ for the same values. The catalogue is a raw string, so its escapes
// reach testar as typed.
TEST_F(RunTest, NumbersAndEscapesAreRewrittenOnTheWayOut) {
  auto outcome = runCatalogue(R"([{"id":"N","messageContent":{"command":"sign","type":"text",
      "a":1.0,"b":1000000,"c":1e21,"d":1e-7,"e":"x<y>&z\/\u00e9"}}])");
  EXPECT_EQ(outcome.exitStatus, 0) << outcome.err;
  EXPECT_TRUE(signer_->waitForLogLine(
      R"(request: {"a":1,"b":1000000,"c":1e+21,"command":"sign","d":1e-7,"e":"x\u003cy\u003e\u0026z/é","type":"text"})"));
  // The log has its own number format: 1000000 is 1e+06 and 1e-7 is 1e-07, where the wire has
  // 1000000 and 1e-7. The characters <, > and & stay plain here.
  EXPECT_EQ(detailed().at(0),
            "Sending request for message ID N: map[a:1 b:1e+06 c:1e+21 command:sign d:1e-07 e:x<y>&z/é type:text]");
}

// A response ends where its JSON value is complete, not where a message ends, so pieces in several
// text or binary messages are joined. Fragments of one message are not counted as messages, and
// neither is a ping that comes before the reply.
TEST_F(RunTest, ReplySplitOverFramesMessagesAndBinaryIsOneResponse) {
  const std::string pingPayload = "hello";
  auto outcome = runCatalogue(R"([
    {"id":"FRAG","messageContent":{"command":"sign","type":"text","standin":{"reply":"{\"k\":\"fragmented\"}","fragments":4}}},
    {"id":"MSGS","messageContent":{"command":"sign","type":"text","standin":{"reply":"{\"k\":\"split\"}","messages":5}}},
    {"id":"BIN","messageContent":{"command":"sign","type":"text","standin":{"reply":"{\"k\":\"binary\"}","binary":true,"messages":2}}},
    {"id":"PING","messageContent":{"command":"sign","type":"text","standin":{"reply":"{\"k\":\"after ping\"}","pingFirst":true,"pingPayload":")" +
                              pingPayload + R"("}}}
  ])");
  EXPECT_EQ(outcome.exitStatus, 0) << outcome.err;
  EXPECT_THAT(synthetic(), ElementsAre("ID: FRAG, Status: Success, Command: sign",
                                       "ID: MSGS, Status: Success, Command: sign",
                                       "ID: BIN, Status: Success, Command: sign",
                                       "ID: PING, Status: Success, Command: sign"));
  auto details = detailed();
  // The indexes count log lines: FRAG has two (sent, received), MSGS and BIN three each because of
  // the "spanned" line, and PING two, so its response is at 2 + 3 + 3 + 1 = 9. These replies carry
  // no signature, so no "Saved signed file" lines come between.
  EXPECT_EQ(details[1], "Received response for message ID FRAG: map[k:fragmented]") << "frames make one message";
  EXPECT_EQ(details[3], "The response for message ID MSGS spanned 5 messages");
  EXPECT_EQ(details[4], "Received response for message ID MSGS: map[k:split]");
  EXPECT_EQ(details[6], "The response for message ID BIN spanned 2 messages");
  EXPECT_EQ(details[7], "Received response for message ID BIN: map[k:binary]");
  EXPECT_EQ(details[9], "Received response for message ID PING: map[k:after ping]");
  // The pong must return the ping's own payload, which is why script and check share one variable.
  EXPECT_TRUE(signer_->waitForLogLine("pong: " + pingPayload));
}

// TWO's first reply is a plain success, so its failure comes from the second message alone. That
// message is an error: had it been taken for the answer to NEXT, NEXT would have failed with
// "late".
TEST_F(RunTest, SecondMessageForOneRequestFailsItAndIsNotReadAsTheNextResponse) {
  auto outcome = runCatalogue(R"([
    {"id":"TWO","messageContent":{"command":"sign","type":"text","standin":{"reply":"{\"n\":1}","extra":"{\"error\":\"late\"}"}}},
    {"id":"NEXT","messageContent":{"command":"sign","type":"text","standin":{"reply":"{\"n\":2}"}}}
  ])");
  EXPECT_EQ(outcome.exitStatus, 1);
  EXPECT_THAT(synthetic(),
              ElementsAre("ID: TWO, Status: Failure, Command: sign, Error: the signer answered with 2 messages, not one",
                          "ID: NEXT, Status: Success, Command: sign"));
  EXPECT_THAT(detailed(), testing::Contains(
      R"(Discarded unexpected message from the signer after the response for message ID TWO: {"error":"late"})"));
}

// A catalogue of null, even with spaces around it, counts as an empty list and not as an error.
TEST_F(RunTest, EmptyCatalogueReportsZeroTests) {
  for (const char* catalogue : {"[]", " null "}) {
    SCOPED_TRACE(catalogue);
    auto outcome = runCatalogue(catalogue);
    EXPECT_EQ(outcome.exitStatus, 0) << outcome.err;
    auto lines = consoleLines(outcome);
    // Four header lines and six of summary. The check is fatal because the indexes and the begin()
    // + 4 below need those lines to exist.
    ASSERT_EQ(lines.size(), 10u);
    EXPECT_EQ(lines[2], "Iniciando testes de 0 mensagens. Resultados:");
    EXPECT_EQ(lines[3], std::string(52, '='));
    std::vector<std::string> tail(lines.begin() + 4, lines.end());
    EXPECT_THAT(tail, ElementsAreArray(e2e::summary(0, 0, 0)));
    EXPECT_EQ(file("synthetic.log"), "");
    EXPECT_EQ(file("detailed.log"), "");
  }
}

TEST_F(RunTest, SuffixNamesTheLogFilesAndTheFinalLine) {
  auto outcome = runCatalogue("[" + scriptedEntry("A", "{}") + "]", {"-suffix", "A"});
  EXPECT_EQ(outcome.exitStatus, 0) << outcome.err;
  EXPECT_FALSE(exists("synthetic.log"));
  EXPECT_THAT(logLines("synthetic-A.log"), ElementsAre("ID: A, Status: Success, Command: sign"));
  // One line for the request and one for the response; the reply {} has no signature to save.
  EXPECT_EQ(logLines("detailed-A.log").size(), 2u);
  EXPECT_EQ(consoleLines(outcome).back(),
            "Testes concluídos. Logs detalhados salvos em 'detailed-A.log' e sintéticos em 'synthetic-A.log'.");
}

TEST_F(RunTest, LogsOfAnEarlierRunAreEmptied) {
  testsupport::writeTextFile(dir_.path() / "synthetic.log", "old line\n");
  testsupport::writeTextFile(dir_.path() / "detailed.log", "old line\n");
  // An empty catalogue logs nothing of its own, so text found afterwards could only be left over
  // from the earlier run.
  auto outcome = runCatalogue("[]");
  EXPECT_EQ(outcome.exitStatus, 0);
  EXPECT_EQ(file("synthetic.log"), "");
  EXPECT_EQ(file("detailed.log"), "");
}

// The entry's outputDir is three levels deep and none of them exists beforehand. The signature is
// saved there under the ID, with the extension of type text.
TEST_F(RunTest, EntryOutputDirectoriesAreCreatedWithTheirParents) {
  auto outcome = runCatalogue(R"([
    {"id":"D","outputDir":"out/a/b","messageContent":{"command":"sign","type":"text","standin":{"reply":"{\"signature\":\"hi\"}"}}},
    null
  ])");
  EXPECT_EQ(outcome.exitStatus, 1);  // the null entry has no request
  EXPECT_EQ(file("out/a/b/D.txt"), "hi");
  // The default directory is created too, although the one signed file of this run went elsewhere.
  EXPECT_TRUE(exists("arquivos-assinados"));
  EXPECT_THAT(synthetic(), ElementsAre("ID: D, Status: Success, Command: sign",
                                       "ID: , Status: Failure, Command: "));
}

}  // namespace
