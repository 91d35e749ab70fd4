// PDF signatures checked against the qpdf and openssl commands: documents
// qpdf writes in other forms, signed by the stand-in; and the stand-in's
// signatures checked by tools that are not this library.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "command_line_tools.h"
#include "signatures/verify.h"
#include "signatures_fixture.h"
#include "signing/pdf_making.h"
#include "signing/pdf_signing.h"

namespace {

using signatures::SignatureSummary;
using signatures_test::only;
using signatures_test::scratchFile;
using signatures_test::testAnchors;
using signatures_test::tool;
using standin::signing::Breakage;

// A failed signing fails the test and gives an empty string, so the caller goes on without reading
// a value that is not there. The time is the same as kSignedAt in pdf_verify_test.cpp.
std::string signedPdf(const std::string& document, Breakage breakage = Breakage::kNone) {
  auto signedFile = standin::signing::signPdf(document, signatures_test::identities(), {breakage, 1798761600});
  EXPECT_TRUE(signedFile.ok()) << signedFile.message();
  return signedFile.ok() ? signedFile.value() : std::string();
}

/// The document qpdf writes from the one-page PDF with `options`.
std::string rewrittenByQpdf(const std::vector<std::string>& options) {
  // Both file names are fixed, so each call overwrites the files of the one before; the result is
  // read back into memory before that can matter.
  const std::string in = signatures_test::writeScratch("plain.pdf", standin::signing::onePagePdf("rewritten"));
  std::vector<std::string> args = options;
  args.insert(args.end(), {in, scratchFile("rewritten.pdf")});
  tool("qpdf", args);
  return signatures_test::readScratch("rewritten.pdf");
}

/// Whether `qpdf --check` finds `file` sound (no error, no warning).
void expectSoundPdf(const std::string& file) {
  // runTool() and not tool(), so that a failure can print the standard output as well. qpdf exits
  // with 3 when it has warnings alone, so asking for 0 refuses those too.
  const signatures_test::ToolRun run =
      signatures_test::runTool("qpdf", {"--check", signatures_test::writeScratch("checked.pdf", file)});
  EXPECT_EQ(run.exitStatus, 0) << run.out << run.err;
}

struct FormCase {
  const char* name;
  std::vector<std::string> qpdfOptions;
};

class QpdfFormTest : public ::testing::TestWithParam<FormCase> {};

TEST_P(QpdfFormTest, TheStandInSignsItAndTheSignatureVerifies) {
  const std::string document = rewrittenByQpdf(GetParam().qpdfOptions);
  const std::string file = signedPdf(document);
  expectSoundPdf(file);
  const SignatureSummary summary = only(signatures::verifyPdf(file, testAnchors()));
  EXPECT_TRUE(summary.verified()) << summary.reason;
  EXPECT_EQ(summary.covers, "the whole file");
  // The signature's revision has to start on a new line, so a document that does not end in one
  // gets a line feed first, and the digest of the signed content includes it.
  const bool endsInLine = document.back() == '\n' || document.back() == '\r';
  EXPECT_EQ(summary.contentSha256, signatures_test::sha256Hex(endsInLine ? document : document + "\n"));
}

// The forms differ in how a reader finds the objects: packed in object streams, laid out with the
// first page's objects at the front, or written as plain text in QDF form. Signing has to append
// to each of them without breaking its cross-references.
INSTANTIATE_TEST_SUITE_P(
    Documents, QpdfFormTest,
    ::testing::Values(FormCase{"ObjectStreams", {"--object-streams=generate"}},
                      FormCase{"Linearized", {"--linearize"}},
                      FormCase{"Compressed", {"--compress-streams=y", "--object-streams=preserve"}},
                      FormCase{"Qdf", {"--qdf"}}),
    [](const ::testing::TestParamInfo<FormCase>& info) { return info.param.name; });

// The second file has a signature appended to an already signed file. The third has a revision
// after its signature: that signature no longer verifies, but the file's structure must still be
// sound.
TEST(StandinPdfTest, EveryFileTheStandInWritesIsSound) {
  expectSoundPdf(signedPdf(standin::signing::onePagePdf("checked")));
  expectSoundPdf(signedPdf(signedPdf(standin::signing::onePagePdf("twice"))));
  expectSoundPdf(signedPdf(standin::signing::onePagePdf("later"), Breakage::kRevision));
}

// Cuts the signed bytes and the signature out of the file by hand, without the library's own
// reading of the ranges, and leaves the verdict to openssl. -purpose any is there because openssl
// would otherwise require a certificate fit for S/MIME signing.
TEST(StandinPdfTest, ItsSignatureVerifiesWithTheOpensslCommandOverTheByteRanges) {
  const std::string file = signedPdf(standin::signing::onePagePdf("checked by openssl"));
  std::smatch found;
  // The numbers are padded with blanks to a fixed width, hence the " +" between them.
  ASSERT_TRUE(std::regex_search(file, found, std::regex(R"(/ByteRange \[0 +(\d+) +(\d+) +(\d+) *\])")));
  const std::size_t gapStart = std::stoul(found[1]);
  const std::size_t gapEnd = std::stoul(found[2]);
  const std::size_t lastSize = std::stoul(found[3]);
  // The second range has to reach the file's last byte; otherwise the substr() to the end below
  // would take in bytes that are not signed.
  ASSERT_EQ(gapEnd + lastSize, file.size());
  signatures_test::writeScratch("ranges.bin", file.substr(0, gapStart) + file.substr(gapEnd));
  std::string der;
  // Drops the "<" and ">" around the digits: a gap from 4 to 10 gives the 4 digits that start at
  // 5.
  const std::string hex = file.substr(gapStart + 1, gapEnd - gapStart - 2);
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) der += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  signatures_test::writeScratch("contents.der", der);
  // openssl reads the DER and leaves the zero padding after it.
  tool("openssl", {"cms", "-verify", "-binary", "-inform", "DER", "-in", scratchFile("contents.der"), "-content",
                   scratchFile("ranges.bin"), "-CAfile", signatures_test::certificateFile("ca.pem"), "-purpose",
                   "any", "-out", "/dev/null"});
}

}  // namespace
