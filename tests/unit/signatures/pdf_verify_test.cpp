// PDF signatures made by the stand-in signer's signing code, verified.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ctime>
#include <string>

#include "signatures/verify.h"
#include "signatures_fixture.h"
#include "signing/pdf_making.h"
#include "signing/pdf_signing.h"

namespace {

using signatures::Check;
using signatures::Format;
using signatures::SignatureSummary;
using signatures::verifyPdf;
using signatures_test::identities;
using signatures_test::only;
using signatures_test::testAnchors;
using standin::signing::Breakage;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;

constexpr std::time_t kSignedAt = 1798761600;  // 2027-01-01T00:00:00Z

// Signs with the test identities. After a failed signing the test is marked as failed and goes on
// with an empty file.
std::string signedPdf(const std::string& document, Breakage breakage = Breakage::kNone, std::time_t at = kSignedAt) {
  auto signedFile = standin::signing::signPdf(document, identities(), {breakage, at});
  EXPECT_TRUE(signedFile.ok()) << signedFile.message();
  return signedFile.ok() ? signedFile.value() : std::string();
}

// Made once, so that tests can compare a summary's digest with the digest of the very bytes that
// were signed.
const std::string& document() {
  static const std::string made = standin::signing::onePagePdf("a test document");
  return made;
}

TEST(PdfVerifyTest, ASignedPdfVerifiesAndSaysWhatItSigned) {
  const std::string file = signedPdf(document());
  const SignatureSummary summary = only(verifyPdf(file, testAnchors()));
  EXPECT_TRUE(summary.verified()) << summary.reason;
  EXPECT_EQ(summary.format, Format::kPdf);
  EXPECT_EQ(summary.signerSubject, signatures_test::kSignerSubject);
  EXPECT_EQ(summary.signerIssuer, signatures_test::kSignerIssuer);
  EXPECT_EQ(summary.digestAlgorithm, "sha256");
  EXPECT_EQ(summary.signatureAlgorithm, "ecdsa-with-SHA256");
  // ElementsAre checks the order too: the names are expected in alphabetical order.
  EXPECT_THAT(summary.signedAttributes,
              ElementsAre("contentType", "messageDigest", "signingCertificateV2", "signingTime"));
  EXPECT_EQ(summary.covers, "the whole file");
  // The revision before the signature's is the document that was signed.
  EXPECT_EQ(summary.contentSha256, signatures_test::sha256Hex(document()));
}

// Nothing that the comparison of summaries looks at may depend on the signing time or on the
// signature's own bytes, so signing the same content again gives an equal summary.
TEST(PdfVerifyTest, TwoSignaturesASecondApartGiveEqualSummaries) {
  const std::string first = signedPdf(document(), Breakage::kNone, kSignedAt);
  const std::string second = signedPdf(document(), Breakage::kNone, kSignedAt + 1);
  // Without this the comparison below could pass just because the two files are the same.
  ASSERT_NE(first, second);
  EXPECT_EQ(only(verifyPdf(first, testAnchors())), only(verifyPdf(second, testAnchors())));
}

TEST(PdfVerifyTest, AnotherDocumentGivesAnotherContentDigest) {
  const std::string other = standin::signing::onePagePdf("another document");
  const SignatureSummary first = only(verifyPdf(signedPdf(document()), testAnchors()));
  const SignatureSummary second = only(verifyPdf(signedPdf(other), testAnchors()));
  EXPECT_TRUE(second.verified()) << second.reason;
  EXPECT_NE(first.contentSha256, second.contentSha256);
}

// Signing adds the missing line feed before its own revision, and the content digest counts it as
// part of what was signed.
TEST(PdfVerifyTest, ADocumentWithoutALastLineBreakIsSignedAfterOne) {
  std::string unterminated = document();
  unterminated.pop_back();
  const SignatureSummary summary = only(verifyPdf(signedPdf(unterminated), testAnchors()));
  EXPECT_TRUE(summary.verified()) << summary.reason;
  EXPECT_EQ(summary.contentSha256, signatures_test::sha256Hex(unterminated + "\n"));
}

// The second signature is appended to the first signed file, so the bytes of `once` stay as they
// were at the start of `twice`. The first signature therefore still verifies, although it ends
// before the end of the file.
TEST(PdfVerifyTest, EachOfTwoSignaturesVerifiesTheFirstUpToTheSecondsRevision) {
  const std::string once = signedPdf(document());
  const std::string twice = signedPdf(once, Breakage::kNone, kSignedAt + 60);
  const std::vector<SignatureSummary> summaries = verifyPdf(twice, testAnchors());
  ASSERT_EQ(summaries.size(), 2u);
  EXPECT_TRUE(summaries[0].verified()) << summaries[0].reason;
  EXPECT_TRUE(summaries[1].verified()) << summaries[1].reason;
  // The first signature ends where `once` ended, and the text names both sizes in bytes.
  EXPECT_EQ(summaries[0].covers, "the file up to byte " + std::to_string(once.size()) + " of " +
                                     std::to_string(twice.size()) + "; a later signature covers the rest");
  EXPECT_EQ(summaries[1].covers, "the whole file");
  // Each digest is of the file as it was just before that signature: the plain document for the
  // first, and the document with the first signature for the second.
  EXPECT_EQ(summaries[0].contentSha256, signatures_test::sha256Hex(document()));
  EXPECT_EQ(summaries[1].contentSha256, signatures_test::sha256Hex(once));
}

// An earlier signature may stop short of the file's end only when a later one covers the rest.
// Here the added revision comes after both signatures, so neither reaches the end and both fail,
// the first one included.
TEST(PdfVerifyTest, ASecondSignatureDoesNotCoverARevisionAfterIt) {
  const std::string twice = signedPdf(signedPdf(document()), Breakage::kRevision);
  const std::vector<SignatureSummary> summaries = verifyPdf(twice, testAnchors());
  ASSERT_EQ(summaries.size(), 2u);
  EXPECT_EQ(summaries[0].failedCheck, Check::kContent) << summaries[0].reason;
  EXPECT_EQ(summaries[1].failedCheck, Check::kContent) << summaries[1].reason;
}

// One way to break a signed file, with the check that must catch it and the words that must
// explain it.
struct BrokenCase {
  const char* name;
  Breakage breakage;
  Check check;
  const char* reason;  // a part of it
};

class PdfBrokenTest : public ::testing::TestWithParam<BrokenCase> {};

// Every case starts from the same document, so the breakage alone decides the outcome. The check
// is compared exactly and the reason only in part, which leaves the rest of its wording free.
TEST_P(PdfBrokenTest, FailsWithItsReason) {
  const BrokenCase& c = GetParam();
  const SignatureSummary summary = only(verifyPdf(signedPdf(document(), c.breakage), testAnchors()));
  EXPECT_EQ(summary.failedCheck, c.check) << summary.reason;
  EXPECT_THAT(summary.reason, HasSubstr(c.reason));
}

// Each breakage must be caught by the check meant for it: changed or added bytes by the content
// check, a wrong key by the signature value, and a foreign authority or an expired certificate by
// checks of their own. RangeLeavesPartOut must fail as coverage, not as changed content.
INSTANTIATE_TEST_SUITE_P(
    Kinds, PdfBrokenTest,
    ::testing::Values(
        BrokenCase{"ContentChanged", Breakage::kContent, Check::kContent, "changed after signing"},
        BrokenCase{"LaterRevision", Breakage::kRevision, Check::kContent,
                   "bytes follow the signed ranges (a later revision)"},
        BrokenCase{"WrongKey", Breakage::kKey, Check::kSignatureValue, "does not verify"},
        BrokenCase{"OtherAuthority", Breakage::kAuthority, Check::kCertificate, "does not chain"},
        BrokenCase{"ExpiredSigner", Breakage::kExpired, Check::kValidity, "expired on 2021-01-01"},
        BrokenCase{"RangeLeavesPartOut", Breakage::kRange, Check::kCoverage,
                   "are not exactly the signature's /Contents"}),
    [](const ::testing::TestParamInfo<BrokenCase>& info) { return info.param.name; });

// The two files differ only by the added revision, so the difference of their sizes is the number
// of bytes the reason has to name.
TEST(PdfVerifyTest, ALaterRevisionIsCountedInBytes) {
  const std::string file = signedPdf(document());
  // kRevision appends its revision after the signature, outside the signed ranges.
  const std::string changed = signedPdf(document(), Breakage::kRevision);
  // Signatures of the same document and time take the same room.
  ASSERT_GT(changed.size(), file.size());
  const SignatureSummary summary = only(verifyPdf(changed, testAnchors()));
  EXPECT_EQ(summary.reason, "the file changed after signing: " + std::to_string(changed.size() - file.size()) +
                                " bytes follow the signed ranges (a later revision)");
}

// When the ranges do not cover the file properly, the summary spells them out beside the file's
// size and does not claim the whole file. The signer is still named although the verification
// fails.
TEST(PdfVerifyTest, ARangeThatLeavesPartOutSaysWhatItCovers) {
  const std::string file = signedPdf(document(), Breakage::kRange);
  const SignatureSummary summary = only(verifyPdf(file, testAnchors()));
  EXPECT_THAT(summary.covers, StartsWith("the byte ranges 0 "));
  EXPECT_THAT(summary.covers, HasSubstr(" of " + std::to_string(file.size()) + " bytes"));
  // The signature itself is sound: only what it covers fails.
  EXPECT_EQ(summary.signerSubject, signatures_test::kSignerSubject);
}

// The file itself is unbroken and only the anchors differ, so the chain is the one thing that can
// fail.
TEST(PdfVerifyTest, ASignatureByAnAuthorityNotTrustedFails) {
  const SignatureSummary summary = only(verifyPdf(signedPdf(document()), signatures_test::otherAnchors()));
  EXPECT_EQ(summary.failedCheck, Check::kCertificate);
}

/// Files that are not signed PDFs.
struct UnsignedCase {
  const char* name;
  std::string file;
  const char* reason;  // a part of it
};

class PdfUnsignedTest : public ::testing::TestWithParam<UnsignedCase> {};

// A file without any signature still gives a summary, one that fails decoding. A caller is not
// left with an empty list that might pass for "nothing wrong".
TEST_P(PdfUnsignedTest, FailsDecoding) {
  const SignatureSummary summary = only(verifyPdf(GetParam().file, testAnchors()));
  EXPECT_EQ(summary.failedCheck, Check::kDecoding);
  EXPECT_EQ(summary.format, Format::kPdf);
  EXPECT_THAT(summary.reason, HasSubstr(GetParam().reason));
}

// The cases stop at different points: the first two lack the PDF header, Garbage has it but cannot
// be read any further, and NoSignature is a readable PDF in which no signature field is found.
INSTANTIATE_TEST_SUITE_P(
    Files, PdfUnsignedTest,
    ::testing::Values(UnsignedCase{"Empty", "", "does not start with %PDF-"},
                      UnsignedCase{"Base64Text", "JVBERi0xLjcK", "does not start with %PDF-"},
                      UnsignedCase{"NoSignature", standin::signing::onePagePdf("unsigned"), "no signature field"},
                      UnsignedCase{"Garbage", "%PDF-1.7\nnothing of a PDF here", "not a readable PDF"}),
    [](const ::testing::TestParamInfo<UnsignedCase>& info) { return info.param.name; });

/// A signed file with the text `from` (which must be there) replaced by `to`
/// of the same length.
std::string replaced(std::string file, const std::string& from, const std::string& to) {
  // The same length matters because the byte ranges and the cross-reference table hold offsets
  // into the file: a longer or shorter text would shift what follows and break more than the test
  // means to. Only the first occurrence is replaced.
  const std::size_t at = file.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  EXPECT_EQ(from.size(), to.size());
  if (at != std::string::npos) file.replace(at, from.size(), to);
  return file;
}

TEST(PdfVerifyTest, AGapThatIsNotExactlyTheContentsFails) {
  const std::string file = signedPdf(document());
  // The second range moved two bytes on: the gap takes in "> " after /Contents.
  const std::size_t contentsEnd = file.find("> /M (");
  ASSERT_NE(contentsEnd, std::string::npos);
  // Rebuilds the end of the /ByteRange array as it was written, with the last number padded to 10
  // characters. With the ">" at 5000 in a file of 6000 bytes, the second range is 5001 with length
  // 999, written after seven more blanks.
  const std::string rest = std::to_string(file.size() - contentsEnd - 1);
  const std::string ranges = std::to_string(contentsEnd + 1) + " " + std::string(10 - rest.size(), ' ') + rest + "]";
  // The start goes up by two and the length down by two, so the range still ends at the file's
  // end: 5001 and 999 become 5003 and 997. Both starts need the same number of digits, or
  // replaced() fails the test on unequal lengths.
  const std::string moved = std::to_string(contentsEnd + 3) + " " +
                            std::string(10 - std::to_string(file.size() - contentsEnd - 3).size(), ' ') +
                            std::to_string(file.size() - contentsEnd - 3) + "]";
  const SignatureSummary summary = only(verifyPdf(replaced(file, ranges, moved), testAnchors()));
  // The /ByteRange array is itself among the signed bytes, so this edit spoils the digest as well.
  // Expecting kCoverage pins down that the ranges are judged before the content.
  EXPECT_EQ(summary.failedCheck, Check::kCoverage) << summary.reason;
  EXPECT_THAT(summary.reason, HasSubstr("not exactly the signature's /Contents"));
}

// A start of 1 would leave the file's first byte unsigned. The length stays as it was, so the
// first range also runs one byte into the gap, but the reason must name the wrong start.
TEST(PdfVerifyTest, ARangeThatDoesNotStartAtTheBeginningFails) {
  const std::string file = replaced(signedPdf(document()), "/ByteRange [0 ", "/ByteRange [1 ");
  const SignatureSummary summary = only(verifyPdf(file, testAnchors()));
  EXPECT_EQ(summary.failedCheck, Check::kCoverage);
  EXPECT_THAT(summary.reason, HasSubstr("do not start at the beginning of the file"));
}

TEST(PdfVerifyTest, AnotherSubFilterIsNotVerified) {
  // Seven blanks make up for the shorter name and keep the length; a blank ends a PDF name, so
  // they are not part of the value that is read.
  const std::string file =
      replaced(signedPdf(document()), "/SubFilter /adbe.pkcs7.detached", "/SubFilter /ETSI.RFC3161       ");
  const SignatureSummary summary = only(verifyPdf(file, testAnchors()));
  // The kind of signature is judged before its content: the edit changes signed bytes too, yet the
  // failure is one of decoding.
  EXPECT_EQ(summary.failedCheck, Check::kDecoding);
  EXPECT_THAT(summary.reason, HasSubstr("has the /SubFilter ETSI.RFC3161, not adbe.pkcs7.detached"));
}

}  // namespace
