// Verifying signatures in a run (-verify), end to end: the stand-in signs for
// real (--signing-dir), every valid kind passes, every broken kind fails
// with the check that caught it, and golden files hold what a signature says
// rather than its bytes.
#include <algorithm>
#include <filesystem>

#include "e2e/run_fixture.h"
#include "support/certificate_files.h"
#include "support/host_paths.h"
#include "support/testar_command.h"

namespace {

using e2e::jsonString;
using e2e::RunTest;
using testing::AllOf;
using testing::Contains;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::Not;
using testing::StartsWith;

/// The standard base64 of `bytes`, on one line.
std::string base64(const std::string& bytes) {
  // Indexed by a six-bit value, 0 to 63: 26 capitals, 26 small letters, 10 digits, then "+" and
  // "/".
  static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string text;
  std::size_t i = 0;
  // Adds to `i` rather than subtracting from size(), which is unsigned and would wrap for inputs
  // shorter than two bytes. The loop leaves `i` at the first byte not yet encoded, with zero, one
  // or two bytes remaining; empty input skips both branches below and gives an empty string.
  for (; i + 2 < bytes.size(); i += 3) {
    // The casts matter: where plain char is signed, a byte of 0x80 or more would be sign-extended
    // and overwrite the bits of its neighbours. For "the", `n` is 0x746865, whose groups 29, 6, 33
    // and 37 give "dGhl".
    const unsigned n = (static_cast<unsigned char>(bytes[i]) << 16) | (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                       static_cast<unsigned char>(bytes[i + 2]);
    for (int shift : {18, 12, 6, 0}) text += kAlphabet[(n >> shift) & 63];
  }
  // One byte left: its 8 bits spread over two characters, the second filled up with zero bits, and
  // two "=" complete the group. "a" gives "YQ==".
  if (i + 1 == bytes.size()) {
    const unsigned n = static_cast<unsigned char>(bytes[i]) << 16;
    text += kAlphabet[(n >> 18) & 63];
    text += kAlphabet[(n >> 12) & 63];
    text += "==";
  } else if (i + 2 == bytes.size()) {
    // Two bytes left: 16 bits need three characters and one "=". "ab" gives "YWI=".
    const unsigned n = (static_cast<unsigned char>(bytes[i]) << 16) | (static_cast<unsigned char>(bytes[i + 1]) << 8);
    for (int shift : {18, 12, 6}) text += kAlphabet[(n >> shift) & 63];
    text += "=";
  }
  return text;
}

/// An entry whose request is `request` (the members of messageContent).
std::string entry(const std::string& id, const std::string& request, const std::string& extraFields = "") {
  // Only `id` is quoted here. `request` and `extraFields` go in as they stand, so they must be
  // valid JSON members, and `extraFields` must bring its own leading comma: `,"verify":true` lands
  // beside messageContent, not inside it.
  return R"({"id":)" + jsonString(id) + R"(,"messageContent":{)" + request + "}" + extraFields + "}";
}

// Joins finished entries into a JSON array, with a comma before each one but the first; no entries
// gives "[]".
std::string catalogue(const std::vector<std::string>& entries) {
  std::string text = "[";
  for (std::size_t i = 0; i < entries.size(); ++i) text += (i ? "," : "") + entries[i];
  return text + "]";
}

/// The path of a signed output file as testar names it.
std::string signedFile(const std::string& name) { return testsupport::testarPath("arquivos-assinados/" + name); }

// Used twice by EveryValidKindPasses, base64-encoded in the requests and as plain text in
// document.txt, so both must stay the same for the detached signature to match the file.
const std::string kDocument = "the document that was signed";

class VerifyTest : public RunTest {
 protected:
  void SetUp() override {
    RunTest::SetUp();
    restartSigner({"--signing-dir", testsupport::hostPath(testsupport::certificateFolder())});
  }

  /// The detailed lines that report a verification.
  std::vector<std::string> verificationLines() const {
    // The prefix is cut at "verif" so that it covers both "Signature verified" and "Signature
    // verification failed". The log's order is kept, which lets tests compare by position.
    std::vector<std::string> lines;
    for (const std::string& line : detailed()) {
      if (line.starts_with("Signature verif")) lines.push_back(line);
    }
    return lines;
  }
};

TEST_F(VerifyTest, EveryValidKindPasses) {
  // Written before the run, because the CMS-DETACHED-FILE entry names this file as the content its
  // signature covers.
  testsupport::writeTextFile(dir_.path() / "document.txt", kDocument);
  // Left without a closing brace: entry() adds it, and the detached entries first append their
  // `"detached":true` member.
  const std::string text = R"("command":"sign","type":"text","document":)" + jsonString(base64(kDocument));
  const auto run = runCatalogue(
      catalogue({entry("PDF", R"("command":"sign","type":"pdf")"),
                 entry("XML", R"("command":"sign","type":"xml")"),
                 entry("CMS", text),
                 entry("CMS-DETACHED-PATH", text + R"(,"detached":true)", R"(,"signedContent":"document")"),
                 entry("CMS-DETACHED-FILE", text + R"(,"detached":true)", R"(,"signedContentFile":"document.txt")"),
                 entry("LIST", R"("command":"signxml")")}),
      {"-verify"});
  EXPECT_EQ(run.exitStatus, 0) << run.out << run.err;
  EXPECT_THAT(synthetic(), ElementsAre("ID: PDF, Status: Success, Command: sign", "ID: XML, Status: Success, Command: sign",
                                       "ID: CMS, Status: Success, Command: sign",
                                       "ID: CMS-DETACHED-PATH, Status: Success, Command: sign",
                                       "ID: CMS-DETACHED-FILE, Status: Success, Command: sign",
                                       "ID: LIST, Status: Success, Command: signxml"));
  const std::vector<std::string> lines = verificationLines();
  // Six entries give seven lines, since LIST yields two signed files. An assertion rather than an
  // expectation, because the indexing below would run past the end of a shorter vector.
  ASSERT_EQ(lines.size(), 7u) << testing::PrintToString(detailed());
  EXPECT_THAT(lines[0], StartsWith("Signature verified for message ID PDF: " + signedFile("PDF.pdf") +
                                   ": PDF signature: verified; signer CN="));
  EXPECT_THAT(lines[1], StartsWith("Signature verified for message ID XML: " + signedFile("XML.xml") +
                                   ": XML-DSig signature: verified"));
  EXPECT_THAT(lines[2], StartsWith("Signature verified for message ID CMS: " + signedFile("CMS.txt") +
                                   ": CMS attached signature: verified"));
  // The two detached entries differ in where the content comes from, the request's own "document"
  // member or document.txt; both must end in the same verdict.
  EXPECT_THAT(lines[3], HasSubstr("CMS detached signature: verified"));
  EXPECT_THAT(lines[4], HasSubstr("CMS detached signature: verified"));
  EXPECT_THAT(lines[5], StartsWith("Signature verified for message ID LIST: " + signedFile("LIST-0.xml")));
  EXPECT_THAT(lines[6], StartsWith("Signature verified for message ID LIST: " + signedFile("LIST-1.xml")));
}

// One way a signature can be wrong, with the check expected to notice it. The members point to
// string literals, so copies of the struct stay valid for the whole run.
struct BrokenKind {
  // Becomes the last part of the test's name, so it must be unique in the list and hold only
  // letters, digits and underscores.
  const char* name;
  const char* request;  ///< The members of messageContent.
  const char* file;     ///< The signed output file.
  // Continues the words ": the " that the test puts before it, so it begins in lower case and
  // without an article.
  const char* reason;   ///< How the reason starts: the check.
};

// Takes WithParamInterface rather than TestWithParam, since VerifyTest already derives from
// testing::Test and a second such base would make the fixture ambiguous.
class VerifyBrokenTest : public VerifyTest, public testing::WithParamInterface<BrokenKind> {};

TEST_P(VerifyBrokenTest, FailsWithTheCheckThatCaughtIt) {
  const BrokenKind& c = GetParam();
  const auto run = runCatalogue(catalogue({entry("T", c.request)}), {"-verify", "-junit", "report.xml", "-html", "report.html"});
  EXPECT_EQ(run.exitStatus, 1) << run.out << run.err;
  // For PdfRange this is the path of T.pdf followed by ": the coverage check failed". It is
  // matched as a prefix or a substring, so details that follow the check's name are free to
  // change.
  const std::string reason = signedFile(c.file) + ": the " + c.reason;
  const std::vector<std::string> lines = synthetic();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_THAT(lines[0], StartsWith("ID: T, Status: Failure, Command: sign, Signature not verified: " + reason));
  EXPECT_THAT(consoleLines(run), Contains(StartsWith("  T: Signature not verified: " + reason)));
  EXPECT_THAT(file("report.xml"), HasSubstr("Signature not verified: " + reason));
  EXPECT_THAT(file("report.html"), HasSubstr("Signature not verified: " + signedFile(c.file)));
  EXPECT_THAT(verificationLines(),
              ElementsAre(StartsWith("Signature verification failed for message ID T: " + signedFile(c.file))));
}

// The "standin" member asks the signer for one particular defect. The last kind has none: its
// signature is detached and the entry names no signed content, so there is nothing to check it
// against.
INSTANTIATE_TEST_SUITE_P(
    Kinds, VerifyBrokenTest,
    testing::Values(
        BrokenKind{"PdfContent", R"("command":"sign","type":"pdf","standin":{"break":"content"})", "T.pdf",
                   "content check failed"},
        BrokenKind{"PdfRevision", R"("command":"sign","type":"pdf","standin":{"break":"revision"})", "T.pdf",
                   "content check failed: the file changed after signing"},
        BrokenKind{"PdfRange", R"("command":"sign","type":"pdf","standin":{"break":"range"})", "T.pdf",
                   "coverage check failed"},
        BrokenKind{"PdfKey", R"("command":"sign","type":"pdf","standin":{"break":"key"})", "T.pdf",
                   "signature value check failed"},
        BrokenKind{"PdfBase64", R"("command":"sign","type":"pdf","standin":{"break":"base64"})", "T.pdf",
                   "decoding check failed: the signature is not base64"},
        BrokenKind{"XmlPartial", R"("command":"sign","type":"xml","standin":{"break":"partial"})", "T.xml",
                   "coverage check failed"},
        BrokenKind{"XmlAuthority", R"("command":"sign","type":"xml","standin":{"break":"authority"})", "T.xml",
                   "certificate check failed"},
        BrokenKind{"XmlContent", R"("command":"sign","type":"xml","standin":{"break":"content"})", "T.xml",
                   "content check failed: the document changed after signing"},
        BrokenKind{"TextExpired", R"("command":"sign","type":"text","standin":{"break":"expired"})", "T.txt",
                   "validity check failed"},
        BrokenKind{"TextDetachedWithoutContent", R"("command":"sign","type":"text","detached":true)", "T.txt",
                   "content missing check failed: a detached signature needs the document it signs"}),
    [](const testing::TestParamInfo<BrokenKind>& info) { return info.param.name; });

TEST_F(VerifyTest, WithoutVerificationABrokenSignaturePassesAsBefore) {
  // The key defect fails under -verify, as the PdfKey kind shows; here the same request must pass
  // because nothing asks for verification.
  const std::string broken = entry("T", R"("command":"sign","type":"pdf","standin":{"break":"key"})");
  const auto run = runCatalogue(catalogue({broken}));
  EXPECT_EQ(run.exitStatus, 0) << run.out << run.err;
  EXPECT_THAT(synthetic(), ElementsAre("ID: T, Status: Success, Command: sign"));
  EXPECT_THAT(verificationLines(), IsEmpty());

  // An entry's "verify" wins over the command line, either way.
  const auto entries = catalogue({entry("ON", R"("command":"sign","type":"pdf","standin":{"break":"key"})",
                                        R"(,"verify":true)"),
                                  entry("OFF", R"("command":"sign","type":"pdf","standin":{"break":"key"})",
                                        R"(,"verify":false)")});
  // ON alone makes the run exit with 1; OFF carries the same broken signature and still succeeds.
  EXPECT_EQ(runCatalogue(entries).exitStatus, 1);
  EXPECT_THAT(synthetic(), ElementsAre(StartsWith("ID: ON, Status: Failure, Command: sign, Signature not verified"),
                                       "ID: OFF, Status: Success, Command: sign"));
  EXPECT_EQ(runCatalogue(entries, {"-verify"}).exitStatus, 1);
  EXPECT_THAT(synthetic(), ElementsAre(StartsWith("ID: ON, Status: Failure"), "ID: OFF, Status: Success, Command: sign"));
}

// An entry's own expectations decide first, then its signatures, then its
// time: each test fails for one reason, the first that holds.
TEST_F(VerifyTest, ExpectationsComeBeforeSignaturesAndSignaturesBeforeTime) {
  // Both requests delay the answer by 30 ms, well over the 1 ms that the SLOW entries allow.
  // SLOW-BROKEN therefore has two reasons to fail, and must report the signature.
  const std::string broken = R"("command":"sign","type":"pdf","standin":{"break":"key","delayMs":30})";
  const std::string valid = R"("command":"sign","type":"pdf","standin":{"delayMs":30})";
  const auto run = runCatalogue(
      catalogue({entry("UNMET-BROKEN", broken, R"(,"expect":{"status":"ok"})"),
                 entry("MET-BROKEN", broken, R"(,"expect":{"signature":{"type":"string"}})"),
                 entry("SLOW-BROKEN", broken, R"(,"maxMs":1)"),
                 entry("SLOW-VALID", valid, R"(,"maxMs":1)"),
                 entry("MET-VALID", valid, R"(,"expect":{"error":{"exists":false}})")}),
      {"-verify"});
  EXPECT_EQ(run.exitStatus, 1) << run.out << run.err;
  // The empty name leaves just the folder's path, to which each expectation below adds its own
  // file name.
  const std::string notVerified = "Signature not verified: " + signedFile("");
  EXPECT_THAT(synthetic(),
              ElementsAre("ID: UNMET-BROKEN, Status: Failure (Expectation not met: status: expected \"ok\", came "
                          "nothing), Command: sign",
                          StartsWith("ID: MET-BROKEN, Status: Failure, Command: sign, " + notVerified + "MET-BROKEN.pdf"),
                          StartsWith("ID: SLOW-BROKEN, Status: Failure, Command: sign, " + notVerified + "SLOW-BROKEN.pdf"),
                          StartsWith("ID: SLOW-VALID, Status: Failure (Too slow: took "),
                          "ID: MET-VALID, Status: Success, Command: sign"));
  // Each output is verified all the same, and the detailed log says so.
  EXPECT_THAT(verificationLines(),
              ElementsAre(StartsWith("Signature verification failed for message ID UNMET-BROKEN: "),
                          StartsWith("Signature verification failed for message ID MET-BROKEN: "),
                          StartsWith("Signature verification failed for message ID SLOW-BROKEN: "),
                          StartsWith("Signature verified for message ID SLOW-VALID: "),
                          StartsWith("Signature verified for message ID MET-VALID: ")));
}

// A signer that answers pings at once while workers sign: each worker's
// answer carries a real signature, verified as the others are, and paired by
// its echo.
TEST_F(VerifyTest, AWorkersAnswerIsSignedForRealToo) {
  // Replaces the signer started by SetUp. With "--echo n" the answer repeats the request's `n`,
  // which "-correlate n=n" then uses to find the test it belongs to.
  restartSigner({"--signing-dir", testsupport::hostPath(testsupport::certificateFolder()), "--workers", "--echo", "n"});
  // Each `n` is distinct, as pairing needs. PDF is delayed by 40 ms, so later requests may be
  // answered first, yet the results are expected in catalogue order.
  const auto run = runCatalogue(
      catalogue({entry("PDF", R"("n":1,"command":"sign","type":"pdf","standin":{"delayMs":40})"),
                 entry("XML", R"("n":2,"command":"sign","type":"xml")"),
                 entry("LIST", R"("n":3,"command":"signxmldsig")"),
                 entry("BROKEN", R"("n":4,"command":"sign","type":"xml","standin":{"break":"partial"})")}),
      {"-verify", "-correlate", "n=n"});
  EXPECT_EQ(run.exitStatus, 1) << run.out << run.err;
  EXPECT_THAT(synthetic(),
              ElementsAre("ID: PDF, Status: Success, Command: sign", "ID: XML, Status: Success, Command: sign",
                          "ID: LIST, Status: Success, Command: signxmldsig",
                          StartsWith("ID: BROKEN, Status: Failure, Command: sign, Signature not verified: " +
                                     signedFile("BROKEN.xml") + ": the coverage check failed")));
  EXPECT_THAT(verificationLines(),
              ElementsAre(StartsWith("Signature verified for message ID PDF: " + signedFile("PDF.pdf") +
                                     ": PDF signature: verified"),
                          StartsWith("Signature verified for message ID XML: "),
                          StartsWith("Signature verified for message ID LIST: " + signedFile("LIST-0.xml")),
                          StartsWith("Signature verified for message ID LIST: " + signedFile("LIST-1.xml")),
                          StartsWith("Signature verification failed for message ID BROKEN: ")));
}

TEST_F(VerifyTest, SigningCaNamesTheAuthoritiesTrusted) {
  const std::string pdf = catalogue({entry("T", R"("command":"sign","type":"pdf")")});
  EXPECT_EQ(runCatalogue(pdf, {"-verify", "-signing-ca", testsupport::caFile()}).exitStatus, 0);
  // The signature is intact and only the authority differs, so the certificate check must be the
  // one that fails.
  const auto other = runCatalogue(
      pdf, {"-verify", "-signing-ca", testsupport::localPath(testsupport::certificateFile("other-ca.pem"))});
  EXPECT_EQ(other.exitStatus, 1);
  EXPECT_THAT(synthetic(), ElementsAre(StartsWith("ID: T, Status: Failure, Command: sign, Signature not verified: " +
                                                  signedFile("T.pdf") + ": the certificate check failed")));

  // A failed verification also exits with 1, so the fatal line is what shows that the run stopped
  // at the unreadable file.
  const auto missing = runCatalogue(pdf, {"-verify", "-signing-ca", "no-such-ca.pem"});
  EXPECT_EQ(missing.exitStatus, 1);
  EXPECT_THAT(e2e::fatalLine(missing), StartsWith("Error reading signing authorities: "));
  // Not needed, not read: a run that verifies nothing ignores it.
  EXPECT_EQ(runCatalogue(pdf, {"-signing-ca", "no-such-ca.pem"}).exitStatus, 0);
}

TEST_F(VerifyTest, GoldenFilesHoldWhatTheSignatureSaysNotItsBytes) {
  const std::string request = R"("command":"sign","type":"pdf","standin":{"signingTime":true})";
  // The signing time changes from run to run; without "ignore" it would make the golden file
  // differ each time.
  const std::string entries = catalogue({entry("PDF", request, R"(,"ignore":["signingTime"])"),
                                         entry("LIST", R"("command":"signxmldsig")")});
  ASSERT_EQ(runCatalogue(entries, {"-update", "-verify"}).exitStatus, 0);
  // Copies are kept because every later -update run writes the same two files again.
  const std::string first = file("golden_files/PDF.golden");
  const std::string firstPdf = file("arquivos-assinados/PDF.pdf");
  EXPECT_THAT(first, HasSubstr("\"signature\": {\n    \"contentSha256\": \""));
  EXPECT_THAT(first, HasSubstr("\"format\": \"PDF\""));
  EXPECT_THAT(first, HasSubstr("\"result\": \"verified\""));
  EXPECT_THAT(first, Not(HasSubstr("JVBER")));  // no base64 of the PDF
  EXPECT_THAT(file("golden_files/LIST.golden"), HasSubstr("\"format\": \"XML-DSig\""));

  // Runs again until the signature itself differs (its signing time is
  // stamped to the second); the golden file stays the same.
  std::string again;
  // The limit keeps the test from looping forever if the signature never changes. Each pass also
  // rewrites the golden file, so the comparison after the loop sees one made from a different
  // signature.
  for (int attempt = 0; attempt < 50; ++attempt) {
    ASSERT_EQ(runCatalogue(entries, {"-update", "-verify"}).exitStatus, 0);
    if (file("arquivos-assinados/PDF.pdf") != firstPdf) break;
  }
  // Without a differing PDF, the comparison that follows would prove nothing.
  ASSERT_NE(file("arquivos-assinados/PDF.pdf"), firstPdf) << "every signature was made in the same second";
  EXPECT_EQ(file("golden_files/PDF.golden"), first);

  const auto same = runCatalogue(entries, {"-test-golden", "-verify"});
  EXPECT_EQ(same.exitStatus, 0) << same.out;

  // Another document: the diff names the digest that changed, readably.
  auto xml = [](const std::string& document) {
    // The id stays "XML" whatever the document, so a run with "two" is compared with the golden
    // file written for "one".
    return entry("XML", R"("command":"sign","type":"xml","document":)" + jsonString(base64(document)));
  };
  ASSERT_EQ(runCatalogue(catalogue({xml("<a>one</a>")}), {"-update", "-verify"}).exitStatus, 0);
  EXPECT_EQ(runCatalogue(catalogue({xml("<a>one</a>")}), {"-test-golden", "-verify"}).exitStatus, 0);
  const auto other = runCatalogue(catalogue({xml("<a>two</a>")}), {"-test-golden", "-verify"});
  EXPECT_EQ(other.exitStatus, 1);
  // No "Signature not verified" here: the new signature is valid, and only the golden comparison
  // fails.
  EXPECT_THAT(synthetic(), ElementsAre("ID: XML, Status: Failure, Command: sign"));
  // The removed and the added line both have to name contentSha256, which shows that the digest
  // itself is what differs.
  EXPECT_THAT(detailed(), Contains(StartsWith("!NOPREFIX!-    \"contentSha256\": \"")));
  EXPECT_THAT(detailed(), Contains(StartsWith("!NOPREFIX!+    \"contentSha256\": \"")));
}

}  // namespace
