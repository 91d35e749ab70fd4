// Signed output files and golden files, end to end: what a run writes to
// disk for the responses the stand-in signer gives.
#include <filesystem>

#include "e2e/run_fixture.h"
#include "support/testar_command.h"

namespace {

using e2e::jsonString;
using e2e::RunTest;
using testing::Contains;
using testing::ElementsAre;
using testing::HasSubstr;

/// A catalogue entry with a request of `command` and `type` that the stand-in
/// answers with exactly `reply`.
std::string entry(const std::string& id, const std::string& command, const std::string& type,
                  const std::string& reply, const std::string& extraFields = "") {
  // `jsonString` turns the reply into a JSON string, so it can be any text, even invalid JSON. The
  // id, command and type go in as they are and must need no escaping. `extraFields` lands beside
  // `messageContent` and has to bring its own leading comma, as in `,"fileName":"a."`.
  return R"({"id":")" + id + R"(","messageContent":{"command":")" + command + R"(","type":")" + type +
         R"(","standin":{"reply":)" + jsonString(reply) + "}}" + extraFields + "}";
}

// No entries give "[]"; a comma goes before each entry but the first.
std::string catalogue(const std::vector<std::string>& entries) {
  std::string text = "[";
  for (size_t i = 0; i < entries.size(); ++i) text += (i ? "," : "") + entries[i];
  return text + "]";
}

// Reads back what a run stored in `arquivos-assinados`; names are relative to that directory.
class SignedFilesTest : public RunTest {
 protected:
  std::string signedFile(const std::string& name) const { return file("arquivos-assinados/" + name); }
  bool hasSignedFile(const std::string& name) const { return exists("arquivos-assinados/" + name); }
  size_t signedFileCount() const {
    size_t n = 0;
    // Walks subdirectories too but counts regular files only, so a directory put in a file's way
    // does not add to the number. The iterator throws if the directory does not exist.
    for (auto& e : std::filesystem::recursive_directory_iterator(dir_.path() / "arquivos-assinados")) {
      n += e.is_regular_file();
    }
    return n;
  }
};

// An element that is not a string is skipped but keeps its index: `[5,"second"]` writes only
// `L1-1.p7s`. The entry's `fileName` replaces the generated name at index 0 alone, so in L2, where
// index 0 is the skipped number, `named.p7s` never appears, while in L3 it names the first of
// three files.
TEST_F(SignedFilesTest, ListSignaturesTakeGeneratedNamesAndFileNameOnlyAtIndexZero) {
  auto outcome = runCatalogue(catalogue({
      entry("L1", "sign", "pdf", R"({"listOfSignatures":[5,"second"]})"),
      entry("L2", "sign", "pdf", R"({"listOfSignatures":[5,"second"]})", R"(,"fileName":"named.p7s")"),
      entry("L3", "sign", "pdf", R"({"listOfSignatures":["a","b","c"]})", R"(,"fileName":"first.bin")"),
      entry("L4", "sign", "pdf", R"({"listOfSignatures":[""]})"),
      entry("L5", "sign", "pdf", R"({"listOfSignatures":"not a list"})"),
      entry("X1", "signxmldsig", "xml", R"({"listOfSignatures":["<x/>"],"signature":"PHk+"})"),
  }));
  EXPECT_EQ(outcome.exitStatus, 0) << outcome.err;
  EXPECT_EQ(signedFile("L1-1.p7s"), "second");
  EXPECT_EQ(signedFile("L2-1.p7s"), "second");
  EXPECT_FALSE(hasSignedFile("named.p7s"));
  EXPECT_EQ(signedFile("first.bin"), "a");
  EXPECT_EQ(signedFile("L3-1.p7s"), "b");
  EXPECT_EQ(signedFile("L3-2.p7s"), "c");
  // An empty string is still a signature and gets its file. Existence is checked by itself because
  // there is no content to show it.
  EXPECT_TRUE(hasSignedFile("L4-0.p7s"));
  EXPECT_EQ(signedFile("L4-0.p7s"), "");
  // The extension follows the request, `.xml` here against `.p7s` for the pdf lists.
  EXPECT_EQ(signedFile("X1-0.xml"), "<x/>");
  // The seven are one each from L1, L2, L4 and X1 and three from L3. L5, whose list is a string,
  // adds none, and neither does the `signature` member that X1 has beside its list.
  EXPECT_EQ(signedFileCount(), 7u);
  EXPECT_THAT(detailed(), Contains("Saved signed file: " + testsupport::testarPath("arquivos-assinados/L1-1.p7s")));
}

// The entries pair a type with a signature that is valid base64, broken by line ends, malformed or
// empty. The type decides whether the text is decoded, and a signature that fails to decode is
// stored as it came.
TEST_F(SignedFilesTest, SingleSignatureIsDecodedForPdfAndXmlOnly) {
  auto outcome = runCatalogue(catalogue({
      entry("P", "sign", "pdf", R"({"signature":"JVBERi0xLjQ="})"),
      entry("CAPS", "sign", "PDF", R"({"signature":"JVBERi0xLjQ="})"),
      entry("T", "sign", "text", R"({"signature":"plain text"})"),
      entry("X", "sign", "xml", "{\"signature\":\"PGE+\\r\\ndGV4\\r\\ndDwv\\r\\nYT4=\"}"),
      entry("BAD", "sign", "pdf", R"({"signature":"QUJD\nRA"})"),
      entry("NL", "sign", "pdf", "{\"signature\":\"\\r\\n\\n\"}"),
      entry("ERR", "sign", "pdf", R"({"error":"partial","signature":"SGk="})"),
      entry("NAMED", "sign", "pdf", R"({"listOfSignatures":["list"],"signature":"SGk="})", R"(,"fileName":"both.pdf")"),
  }));
  // A reported error fails the test but does not keep its signature from being saved, as `ERR.pdf`
  // shows below.
  EXPECT_EQ(outcome.exitStatus, 1);  // ERR reports an error
  EXPECT_EQ(signedFile("P.pdf"), "%PDF-1.4");
  // The type is matched by case for decoding: "PDF" still gives the `.pdf` extension, but the
  // base64 text is stored undecoded.
  EXPECT_EQ(signedFile("CAPS.pdf"), "JVBERi0xLjQ=");
  EXPECT_EQ(signedFile("T.txt"), "plain text");
  // CR LF pairs inside the base64 are ignored: the four pieces join to `PGE+dGV4dDwvYT4=`, which
  // decodes to this text.
  EXPECT_EQ(signedFile("X.xml"), "<a>text</a>");
  // `RA` lacks its padding, so decoding fails and the original text is kept, line feed included: 4
  // + 1 + 2 characters, the 7 bytes the log reports.
  EXPECT_EQ(signedFile("BAD.pdf"), "QUJD\nRA");
  // With its line breaks ignored the signature is empty, which decodes without error to a file of
  // 0 bytes.
  EXPECT_EQ(signedFile("NL.pdf"), "");
  EXPECT_EQ(signedFile("ERR.pdf"), "Hi");
  // The list's first element and the single signature both go to `both.pdf`; the signature is
  // written later, so its content is what remains.
  EXPECT_EQ(signedFile("both.pdf"), "Hi");

  auto details = detailed();
  EXPECT_THAT(details, Contains("✅ Saved signed file: " + testsupport::testarPath("arquivos-assinados/P.pdf") + " (8 bytes)"));
  EXPECT_THAT(details, Contains("✅ Saved signed file: " + testsupport::testarPath("arquivos-assinados/NL.pdf") + " (0 bytes)"));
  EXPECT_THAT(details, Contains("✅ Saved signed file: " + testsupport::testarPath("arquivos-assinados/BAD.pdf") + " (7 bytes)"));
  EXPECT_THAT(details, Contains(testing::StartsWith(
                           "Error decoding signature for message ID BAD: illegal base64 data at input byte ")));
  // Both steps write the same path: the list line first, then the signature's.
  auto list = std::find(details.begin(), details.end(), "Saved signed file: " + testsupport::testarPath("arquivos-assinados/both.pdf"));
  // Stops here if the line is absent, since the next check reads the entry after it.
  ASSERT_NE(list, details.end());
  EXPECT_EQ(*(list + 1), "✅ Saved signed file: " + testsupport::testarPath("arquivos-assinados/both.pdf") + " (2 bytes)");
}

struct WriteFailureCase {
  // Becomes part of the generated test's name, so it must be unique and hold only letters, digits
  // and underscores.
  const char* name;
  std::vector<std::string> args;
  // The part that `-suffix` adds to the log names, hyphen included; the test builds
  // `synthetic-S.log` and `detailed-S.log` with it.
  std::string logSuffix;  // "-S" for -suffix S
  // The whole synthetic line expected for the entry W; the next field is the same for `sub/S`.
  const char* verdictW;
  const char* verdictS;
};

class SignedFileWriteFailureTest : public SignedFilesTest, public testing::WithParamInterface<WriteFailureCase> {};

// Two writes are made to fail in different ways: a directory occupies the name of W's first file,
// and `sub/S` points into a subdirectory of `arquivos-assinados` that does not exist. Neither may
// change a verdict or the exit status, and W's second file must still be written.
TEST_P(SignedFileWriteFailureTest, IsLoggedTheVerdictStandsAndTheRunEndsWithAWarning) {
  const WriteFailureCase& c = GetParam();
  std::filesystem::create_directories(dir_.path() / "arquivos-assinados" / "W-0.p7s");
  // Needed by the `-update` case, where `sub/S` must record its golden file; without this
  // directory the test itself would fail and hide what is checked here.
  std::filesystem::create_directories(dir_.path() / "golden_files" / "sub");
  auto outcome = runCatalogue(catalogue({
                                  entry("W", "sign", "pdf", R"({"listOfSignatures":["a","b"]})"),
                                  entry("sub/S", "sign", "text", R"({"signature":"into a subdirectory"})"),
                              }),
                              c.args);
  EXPECT_EQ(outcome.exitStatus, 0) << outcome.err;
  EXPECT_EQ(signedFile("W-1.p7s"), "b");
  // The logs are read under the suffixed name, so this also checks that `-suffix` reaches both of
  // them and the warning.
  EXPECT_THAT(logLines("synthetic" + c.logSuffix + ".log"), ElementsAre(c.verdictW, c.verdictS));
  auto details = logLines("detailed" + c.logSuffix + ".log");
  EXPECT_THAT(details, Contains(testing::StartsWith("Error writing signed file for message ID W: ")));
  EXPECT_THAT(details, Contains(testing::StartsWith("Error writing signed file for message ID sub/S: ")));
  // The console says Success; the error output says what nobody would look for.
  EXPECT_THAT(testsupport::stripTimestamps(outcome.err),
              ElementsAre("Warning: 2 signed files could not be written; see detailed" + c.logSuffix + ".log"));
}

// The second case shows that trouble with signed files leaves golden files alone: both are
// recorded, and the verdict lines change to those of update mode.
INSTANTIATE_TEST_SUITE_P(
    Modes, SignedFileWriteFailureTest,
    testing::Values(WriteFailureCase{"Default", {}, "", "ID: W, Status: Success, Command: sign",
                                     "ID: sub/S, Status: Success, Command: sign"},
                    WriteFailureCase{"UpdateWithSuffix", {"-update", "-suffix", "S"}, "-S",
                                     "ID: W, Golden file updated: W.golden",
                                     "ID: sub/S, Golden file updated: sub/S.golden"}),
    [](const testing::TestParamInfo<WriteFailureCase>& info) { return info.param.name; });

// The counterpart of the test above: the same entry W with nothing in its way must leave the error
// output empty.
TEST_F(SignedFilesTest, NoWarningWhenEveryFileIsWritten) {
  auto outcome = runCatalogue(catalogue({entry("W", "sign", "pdf", R"({"listOfSignatures":["a","b"]})")}));
  EXPECT_EQ(outcome.exitStatus, 0);
  EXPECT_EQ(outcome.err, "");
}

// The reasons the Windows build gives for names it will not write (a device,
// a stream, a name Windows would shorten).
std::string deviceFault(const std::string& device) {
  // The device appears as the id or file name spelled it, so `con` stays in lower case in the
  // message.
  return device + " is a reserved device name on Windows, with or without an extension";
}
const std::string kStreamFault = "':' in a file name names an alternate data stream on Windows";

// Windows opens NUL.pdf as the null device and PDF:1.pdf as a stream of the
// file PDF, and stores "a." as "a": the Windows build refuses such names
// before writing anything, and goes on with the run. Here they are plain names.
TEST_F(SignedFilesTest, NamesWindowsWouldNotStoreAreRefusedThereAndWrittenHere) {
  const struct {
    // `name` is the file the reply should end up in, and `fault` the reason for refusing it. An
    // empty `fault`, as for Q, marks a name that is written on both systems.
    std::string id, extraFields, reply, name, fault;
  } cases[] = {
      {"NUL", "", R"({"signature":"SGk="})", "NUL.pdf", deviceFault("NUL")},
      {"con", "", R"({"signature":"SGk="})", "con.pdf", deviceFault("con")},
      {"PDF:1", "", R"({"signature":"SGk="})", "PDF:1.pdf", kStreamFault},
      {"DOT", R"(,"fileName":"a.")", R"({"signature":"SGk="})", "a.", "Windows drops a dot at the end of a file name"},
      {"SPACE", R"(,"fileName":"b ")", R"({"signature":"SGk="})", "b ", "Windows drops a space at the end of a file name"},
      {"Q", "", R"({"signature":"SGk="})", "Q.pdf", ""},
      {"LIST", R"(,"fileName":"prn.p7s")", R"({"listOfSignatures":["Hi"]})", "prn.p7s", deviceFault("prn")},
      {"why?", "", R"({"signature":"SGk="})", "why?.pdf", "'?' is not allowed in a file name on Windows"},
  };
  std::vector<std::string> entries;
  for (const auto& c : cases) entries.push_back(entry(c.id, "sign", "pdf", c.reply, c.extraFields));
  auto outcome = runCatalogue(catalogue(entries));

  EXPECT_EQ(outcome.exitStatus, 0) << outcome.err;
  std::vector<std::string> verdicts;
  // The verdicts are the same on both systems: a refused file name is a matter for the detailed
  // log, not a failed test.
  for (const auto& c : cases) verdicts.push_back("ID: " + c.id + ", Status: Success, Command: sign");
  EXPECT_THAT(synthetic(), testing::ElementsAreArray(verdicts));
  const auto details = detailed();
  std::vector<std::string> left;
  // Lists whatever the run left, files or not, so that a shortened name or a stray entry shows up
  // against the expected names.
  for (const auto& e : std::filesystem::directory_iterator(dir_.path() / "arquivos-assinados")) {
    left.push_back(e.path().filename().string());
  }
  std::vector<std::string> expectedLeft;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    const std::string path = testsupport::testarPath("arquivos-assinados/" + c.name);
    // Files from a list are logged without the check mark and the byte count, so this row needs
    // its own wording.
    const bool list = c.id == "LIST";
    const std::string saved = list ? "Saved signed file: " + path : "✅ Saved signed file: " + path + " (2 bytes)";
    // Under Wine, each row with a fault must log that fault and no "Saved" line, which leaves only
    // `Q.pdf` of the eight. Elsewhere all eight files must exist and hold the decoded "Hi".
    if (testsupport::testarUnderWine() && !c.fault.empty()) {
      EXPECT_THAT(details, Contains("Error writing signed file for message ID " + c.id + ": open " + path + ": " +
                                    c.fault));
      EXPECT_THAT(details, testing::Not(Contains(saved)));
    } else {
      EXPECT_THAT(details, Contains(saved));
      EXPECT_EQ(signedFile(c.name), "Hi");
      expectedLeft.push_back(c.name);
    }
  }
  // Nothing at all is written for a refused name: no device opened, no stream, no shortened name.
  EXPECT_THAT(left, testing::UnorderedElementsAreArray(expectedLeft));
}

// Compares golden files by their exact bytes; an id with a slash names a file in a subdirectory of
// `golden_files`.
class GoldenTest : public RunTest {
 protected:
  std::string golden(const std::string& id) const { return file("golden_files/" + id + ".golden"); }
};

// EX shows most of the form: keys sorted by byte, so `B` comes before `a`, two spaces per level,
// empty lists and objects on one line, and 1.50 kept as written. `notAfterDateCertificate` and
// `SignatureValue` are left out.
TEST_F(GoldenTest, UpdateRecordsTheGoldenFormByteForByte) {
  auto outcome = runCatalogue(catalogue({
      entry("EX", "sign", "text", R"({"e":[],"b":{"d":null,"c":true},"a":["x",{}],"B":1.50,"notAfterDateCertificate":"x","SignatureValue":"y"})"),
      entry("NULL", "sign", "text", "null"),
      entry("EMPTY", "sign", "text", "{}"),
      entry("ESC", "sign", "text", R"({"s":"\u0041\/\u00e9","t":"a\tb\nc<d&e\u001b"})"),
      entry("ERR", "sign", "text", R"({"error":"recorded too"})", R"(,"expectedToFail":false)"),
  }), {"-update"});
  // In update mode a reply that reports an error is recorded like any other, so the ERR entry does
  // not fail the run.
  EXPECT_EQ(outcome.exitStatus, 0) << outcome.err;
  EXPECT_EQ(golden("EX"), "{\n  \"B\": 1.50,\n  \"a\": [\n    \"x\",\n    {}\n  ],\n  \"b\": {\n    \"c\": true,\n"
                          "    \"d\": null\n  },\n  \"e\": []\n}\n");
  EXPECT_EQ(golden("NULL"), "null\n");
  EXPECT_EQ(golden("EMPTY"), "{}\n");
  EXPECT_EQ(golden("ESC"), "{\n  \"s\": \"A/\xC3\xA9\",\n  \"t\": \"a\\tb\\nc<d&e\\u001b\"\n}\n");
  EXPECT_THAT(synthetic(), ElementsAre("ID: EX, Golden file updated: EX.golden",
                                       "ID: NULL, Golden file updated: NULL.golden",
                                       "ID: EMPTY, Golden file updated: EMPTY.golden",
                                       "ID: ESC, Golden file updated: ESC.golden",
                                       "ID: ERR, Golden file updated: ERR.golden"));
}

// The first run records golden files, some are then altered by hand, and the second run compares.
// SAME must pass although its keys change order and both its left-out fields differ. NUM must fail
// because 1 and 1.0 are compared as written, not by value.
TEST_F(GoldenTest, RoundTripPassesAndEveryDifferenceFails) {
  auto first = runCatalogue(catalogue({
      entry("SAME", "sign", "text", R"({"b":1,"a":2,"SignatureValue":"one"})"),
      entry("NUM", "sign", "text", R"({"n":1})"),
      entry("CRLF", "sign", "text", R"({"k":"v"})"),
      entry("NOLF", "sign", "text", R"({"k":"v"})"),
      entry("PDF", "sign", "pdf", "{}"),
  }), {"-update"});
  // Everything below starts from the recorded files, so there is no point in going on without
  // them.
  ASSERT_EQ(first.exitStatus, 0) << first.err;
  testsupport::writeTextFile(dir_.path() / "golden_files/CRLF.golden", "{\r\n  \"k\": \"v\"\r\n}\r\n");
  // The same content without the final line feed, which is enough to make the comparison fail.
  testsupport::writeTextFile(dir_.path() / "golden_files/NOLF.golden", "{\n  \"k\": \"v\"\n}");
  std::filesystem::remove(dir_.path() / "golden_files/PDF.golden");

  auto second = runCatalogue(catalogue({
      entry("SAME", "sign", "text", R"({"a":2,"b":1,"SignatureValue":"two","notAfterDateCertificate":"z"})"),
      entry("NUM", "sign", "text", R"({"n":1.0})"),
      entry("CRLF", "sign", "text", R"({"k":"v"})"),
      entry("NOLF", "sign", "text", R"({"k":"v"})"),
      entry("PDF", "sign", "pdf", "{}"),
      entry("ERR", "sign", "text", R"({"error":"x"})", R"(,"expectedToFail":true)"),
  }), {"-test-golden"});
  EXPECT_EQ(second.exitStatus, 1);
  // Six lines in all: the synthetic log holds the second run alone. ERR, which has no golden file,
  // is reported as not found even though it was expected to fail and did.
  EXPECT_THAT(synthetic(), ElementsAre("ID: SAME, Status: Success, Command: sign",
                                       "ID: NUM, Status: Failure, Command: sign",
                                       "ID: CRLF, Status: Success, Command: sign",  // CR LF read as LF
                                       "ID: NOLF, Status: Failure, Command: sign",
                                       "ID: PDF, Golden file not found: PDF.golden",
                                       "ID: ERR, Golden file not found: ERR.golden"));
}

TEST_F(GoldenTest, GeneratedSignaturesRoundTrip) {
  // Without a `standin` member the reply is left to the signer. The second run passes only if the
  // golden form of its answers is the same in both runs.
  const std::string cat = catalogue({
      R"({"id":"G1","messageContent":{"command":"sign","type":"pdf","document":"d"}})",
      R"({"id":"G2","messageContent":{"command":"signxml","documents":["<a/>"]}})",
  });
  ASSERT_EQ(runCatalogue(cat, {"-update"}).exitStatus, 0);
  auto outcome = runCatalogue(cat, {"-test-golden"});
  EXPECT_EQ(outcome.exitStatus, 0) << outcome.out;
}

TEST_F(GoldenTest, WithoutAGoldenDirectoryEveryTestFailsAsNotFound) {
  auto outcome = runCatalogue(catalogue({entry("A", "sign", "text", "{}")}), {"-test-golden"});
  EXPECT_EQ(outcome.exitStatus, 1);
  EXPECT_THAT(synthetic(), ElementsAre("ID: A, Golden file not found: A.golden"));
  // The directory is made for the response kept, which -accept can record.
  EXPECT_EQ(file("golden_files/A.golden.received"), "{}\n");
}

// The stale file would fail a comparison, so status 0 together with the new content shows that the
// run recorded the response and compared nothing.
TEST_F(GoldenTest, BothModesOnlyUpdate) {
  testsupport::writeTextFile(dir_.path() / "golden_files/A.golden", "stale\n");
  auto outcome = runCatalogue(catalogue({entry("A", "sign", "text", R"({"k":1})")}), {"-update", "-test-golden"});
  EXPECT_EQ(outcome.exitStatus, 0) << outcome.err;
  EXPECT_THAT(synthetic(), ElementsAre("ID: A, Golden file updated: A.golden"));
  EXPECT_EQ(golden("A"), "{\n  \"k\": 1\n}\n");
}

// Neither a cancelled request nor a reply that is not JSON gives anything worth recording. Both
// ids have a golden file beforehand, so an update that wrote or emptied the file too early would
// show.
TEST_F(GoldenTest, CancelledOrFailedExchangeLeavesTheGoldenFileAlone) {
  testsupport::writeTextFile(dir_.path() / "golden_files/C.golden", "kept\n");
  testsupport::writeTextFile(dir_.path() / "golden_files/J.golden", "kept too\n");
  auto outcome = runCatalogue(catalogue({
      entry("C", "sign", "text", R"({"actionCanceled":true,"k":1})"),
      entry("J", "sign", "text", "not json"),
  }), {"-update"});
  EXPECT_EQ(outcome.exitStatus, 1);
  EXPECT_EQ(golden("C"), "kept\n");
  EXPECT_EQ(golden("J"), "kept too\n");
  EXPECT_THAT(synthetic(), ElementsAre("ID: C, Status: Cancelled, Command: sign",
                                       "ID: J, Status: Failure, Command: sign"));
}

// Unlike the signed file tests, this one does not create `golden_files/sub`, and the run does not
// create it either. The entry after the failed one must still be recorded.
TEST_F(GoldenTest, IdIntoAMissingSubdirectoryFailsOnTheErrorOutput) {
  auto outcome = runCatalogue(catalogue({entry("sub/T", "sign", "text", "{}"), entry("OK", "sign", "text", "{}")}),
                              {"-update"});
  EXPECT_EQ(outcome.exitStatus, 1);
  // The failed test has its line too: the synthetic log accounts for every test.
  EXPECT_THAT(synthetic(), ElementsAre("ID: sub/T, Status: Failure, Command: sign",
                                       "ID: OK, Golden file updated: OK.golden"));
  auto errors = testsupport::stripTimestamps(outcome.err);
  ASSERT_EQ(errors.size(), 1u) << outcome.err;
  EXPECT_THAT(errors[0], testing::StartsWith("Error creating golden file " + testsupport::testarPath("golden_files/sub/T.golden") + ": "));
  // Nothing is left behind in the golden directory but the one good file.
  size_t files = 0;
  // The recursive count would also find a temporary file abandoned by the failed write.
  for (auto& e : std::filesystem::recursive_directory_iterator(dir_.path() / "golden_files")) files += e.is_regular_file();
  EXPECT_EQ(files, 1u);
}

// A golden file is refused on Windows under a name it would not store: the
// update fails on the error output and the comparison finds no golden file,
// rather than reading a device. Here both round-trip.
TEST_F(GoldenTest, IdsWindowsWouldNotStoreFailThereAndRoundTripHere) {
  const std::string cat = catalogue({entry("NUL", "sign", "text", R"({"k":1})"),
                                     entry("PDF:1", "sign", "text", R"({"k":2})"),
                                     entry("OK", "sign", "text", R"({"k":3})")});
  const bool windows = testsupport::testarUnderWine();
  // The path in the form the harness prints it, which the expected error lines repeat twice: once
  // for the operation and once for the failed open.
  const std::string nul = testsupport::testarPath("golden_files/NUL.golden");
  const std::string stream = testsupport::testarPath("golden_files/PDF:1.golden");

  // Has to come first: the comparison below reads the files that this run records.
  auto update = runCatalogue(cat, {"-update"});
  if (windows) {
    EXPECT_EQ(update.exitStatus, 1);
    EXPECT_THAT(testsupport::stripTimestamps(update.err),
                ElementsAre("Error creating golden file " + nul + ": open " + nul + ": " + deviceFault("NUL"),
                            "Error creating golden file " + stream + ": open " + stream + ": " + kStreamFault));
    EXPECT_THAT(synthetic(), ElementsAre("ID: NUL, Status: Failure, Command: sign",
                                         "ID: PDF:1, Status: Failure, Command: sign",
                                         "ID: OK, Golden file updated: OK.golden"));
  } else {
    EXPECT_EQ(update.exitStatus, 0) << update.err;
    EXPECT_EQ(golden("NUL"), "{\n  \"k\": 1\n}\n");
    EXPECT_EQ(golden("PDF:1"), "{\n  \"k\": 2\n}\n");
  }

  auto compare = runCatalogue(cat, {"-test-golden"});
  if (windows) {
    // A missing golden file keeps the response beside it, which Windows
    // refuses under those names too.
    EXPECT_THAT(testsupport::stripTimestamps(compare.err),
                ElementsAre("Error writing to golden file " + nul + ".received: open " + nul + ".received: " +
                                deviceFault("NUL"),
                            "Error writing to golden file " + stream + ".received: open " + stream +
                                ".received: " + kStreamFault));
    // Both refused ids fail again as not found, while OK, recorded by the update, passes in the
    // same run.
    EXPECT_EQ(compare.exitStatus, 1);
    EXPECT_THAT(synthetic(), ElementsAre("ID: NUL, Golden file not found: NUL.golden",
                                         "ID: PDF:1, Golden file not found: PDF:1.golden",
                                         "ID: OK, Status: Success, Command: sign"));
    // No stream, device or ".received" file was written on the way.
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir_.path() / "golden_files")) {
      names.push_back(e.path().filename().string());
    }
    // One name in total: OK passed its comparison, so no response was kept beside its golden file.
    EXPECT_THAT(names, ElementsAre("OK.golden"));
  } else {
    EXPECT_EQ(compare.err, "");
    EXPECT_EQ(compare.exitStatus, 0) << compare.out;
    EXPECT_THAT(synthetic(), ElementsAre("ID: NUL, Status: Success, Command: sign",
                                         "ID: PDF:1, Status: Success, Command: sign",
                                         "ID: OK, Status: Success, Command: sign"));
  }
}

}  // namespace
