// CMS signatures made by the stand-in signer's signing code, verified.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ctime>
#include <string>

#include "signatures/verify.h"
#include "signatures_fixture.h"
#include "signing/cms_signing.h"

namespace {

using signatures::Check;
using signatures::Format;
using signatures::SignatureSummary;
using signatures::verifyCms;
using signatures_test::identities;
using signatures_test::only;
using signatures_test::testAnchors;
using standin::signing::Breakage;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// A fixed time keeps the signingTime attribute the same from run to run and gives the test of two
// signatures a known base to add one second to.
constexpr std::time_t kSignedAt = 1798761600;  // 2027-01-01T00:00:00Z
// The CRLF and control bytes would expose any treatment of the content as text, since a changed
// line end changes the digest. The space after \x02 ends the escape; the "b" of "binary" is a hex
// digit and would otherwise be read as part of it.
const std::string kDocument = "a document to sign\r\n\x01\x02 binary too";

std::string signedCms(std::string_view content, bool detached, Breakage breakage = Breakage::kNone,
                      std::time_t at = kSignedAt) {
  standin::signing::CmsOptions options;
  options.detached = detached;
  options.breakage = breakage;
  options.signingTime = at;
  auto signature = standin::signing::signCms(content, identities(), options);
  EXPECT_TRUE(signature.ok()) << signature.message();
  // ASSERT cannot be used in a function that returns a value, so a failed signing is reported and
  // an empty string returned. The verifier answers that with kDecoding, so the caller fails with a
  // reason instead of reading a value that is not there.
  return signature.ok() ? signature.value() : std::string();
}

TEST(CmsVerifyTest, AnAttachedSignatureVerifiesAndSaysWhatItSigned) {
  // No content is passed, so the verifier has to take it from inside the signature.
  const SignatureSummary summary = only(verifyCms(signedCms(kDocument, false), std::nullopt, testAnchors()));
  EXPECT_TRUE(summary.verified()) << summary.reason;
  EXPECT_EQ(summary.format, Format::kCmsAttached);
  EXPECT_EQ(summary.signerSubject, signatures_test::kSignerSubject);
  EXPECT_EQ(summary.signerIssuer, signatures_test::kSignerIssuer);
  EXPECT_EQ(summary.digestAlgorithm, "sha256");
  EXPECT_EQ(summary.signatureAlgorithm, "ecdsa-with-SHA256");
  EXPECT_THAT(summary.signedAttributes,
              ElementsAre("contentType", "messageDigest", "signingCertificateV2", "signingTime"));
  // The size is that of the raw content: kDocument has 33 bytes, counting its CRLF and two control
  // bytes.
  EXPECT_EQ(summary.covers, "the encapsulated content (" + std::to_string(kDocument.size()) + " bytes)");
  EXPECT_EQ(summary.contentSha256, signatures_test::sha256Hex(kDocument));
}

TEST(CmsVerifyTest, ADetachedSignatureVerifiesOverItsContent) {
  const SignatureSummary summary = only(verifyCms(signedCms(kDocument, true), kDocument, testAnchors()));
  EXPECT_TRUE(summary.verified()) << summary.reason;
  EXPECT_EQ(summary.format, Format::kCmsDetached);
  EXPECT_EQ(summary.covers, "the detached content (" + std::to_string(kDocument.size()) + " bytes)");
  EXPECT_EQ(summary.contentSha256, signatures_test::sha256Hex(kDocument));
}

TEST(CmsVerifyTest, ADetachedSignatureWithoutContentSaysHowToNameIt) {
  const SignatureSummary summary = only(verifyCms(signedCms(kDocument, true), std::nullopt, testAnchors()));
  // Missing content has a check of its own, apart from kContent, which means that content was
  // there and did not match.
  EXPECT_EQ(summary.failedCheck, Check::kContentMissing);
  EXPECT_EQ(summary.format, Format::kCmsDetached);
  // The reason has to name both settings by which a user can supply the content, quoted as they
  // are written.
  EXPECT_THAT(summary.reason, HasSubstr("\"signedContent\": PATH"));
  EXPECT_THAT(summary.reason, HasSubstr("\"signedContentFile\": FILE"));
}

TEST(CmsVerifyTest, ADetachedSignatureOfAnotherDocumentFails) {
  const SignatureSummary summary =
      only(verifyCms(signedCms(kDocument, true), std::string("another document"), testAnchors()));
  // The signed messageDigest attribute disagrees with the digest of the given content, which tells
  // a changed document from a bad signature value.
  EXPECT_EQ(summary.failedCheck, Check::kContent);
  EXPECT_THAT(summary.reason, HasSubstr("changed after signing"));
}

/// The forms a signer may give a CMS signature in.
struct FormCase {
  const char* name;
  // A plain function pointer, so the lambdas in the table must not capture anything.
  std::string (*wrap)(const std::string& der);
};

class CmsFormTest : public ::testing::TestWithParam<FormCase> {};

TEST_P(CmsFormTest, EveryFormReadsAsTheSameSignature) {
  const std::string der = signedCms(kDocument, false);
  const SignatureSummary fromDer = only(verifyCms(der, std::nullopt, testAnchors()));
  const SignatureSummary summary = only(verifyCms(GetParam().wrap(der), std::nullopt, testAnchors()));
  // Checked besides the equality below, because two summaries that failed in the same way would
  // also be equal.
  EXPECT_TRUE(summary.verified()) << summary.reason;
  // The whole summary is compared, so it must hold nothing that depends on the outer encoding.
  EXPECT_EQ(summary, fromDer);
}

// The rows give the same DER bytes as they are, as base64 with and without line breaks, and in PEM
// under both the CMS and the PKCS7 label.
INSTANTIATE_TEST_SUITE_P(
    Forms, CmsFormTest,
    ::testing::Values(
        FormCase{"Der", [](const std::string& der) { return der; }},
        FormCase{"Base64InLines", [](const std::string& der) { return signatures_test::base64Lines(der); }},
        FormCase{"Base64OneLineCrLf",
                 [](const std::string& der) {
                   std::string text;
                   // Dropping each line feed joins the base64 into one long line; the only line
                   // end left is the CRLF appended at the end.
                   for (char c : signatures_test::base64Lines(der)) {
                     if (c != '\n') text += c;
                   }
                   return text + "\r\n";
                 }},
        FormCase{"PemCms",
                 [](const std::string& der) {
                   // A PEM end marker has to start a line, so this relies on base64Lines ending
                   // its last line with a line feed.
                   return "-----BEGIN CMS-----\n" + signatures_test::base64Lines(der) + "-----END CMS-----\n";
                 }},
        FormCase{"PemPkcs7",
                 [](const std::string& der) {
                   return "-----BEGIN PKCS7-----\n" + signatures_test::base64Lines(der) + "-----END PKCS7-----\n";
                 }}),
    [](const ::testing::TestParamInfo<FormCase>& info) { return info.param.name; });

/// A spoilt signature and the check that catches it.
struct BrokenCase {
  const char* name;
  Breakage breakage;
  bool detached;
  Check check;
  const char* reason;  // a part of it
};

class CmsBrokenTest : public ::testing::TestWithParam<BrokenCase> {};

TEST_P(CmsBrokenTest, FailsWithItsReason) {
  const BrokenCase& c = GetParam();
  const std::string signature = signedCms(kDocument, c.detached, c.breakage);
  // kDocument is passed for attached rows too, so a single call serves both forms.
  const SignatureSummary summary = only(verifyCms(signature, kDocument, testAnchors()));
  EXPECT_EQ(summary.failedCheck, c.check) << summary.reason;
  EXPECT_THAT(summary.reason, HasSubstr(c.reason));
}

// Each breakage has to be caught by its own check and not by whichever fails first. A wrong key
// leaves the certificate good and spoils only the signature value; the other authority's signer
// fails on its chain. The expired signer's certificate ended on 2021-01-01, before the signing
// time of 2027, so it is out of date then as well as now. A changed content gives kContent in both
// forms.
INSTANTIATE_TEST_SUITE_P(
    Kinds, CmsBrokenTest,
    ::testing::Values(
        BrokenCase{"ContentChangedAttached", Breakage::kContent, false, Check::kContent, "changed after signing"},
        BrokenCase{"ContentChangedDetached", Breakage::kContent, true, Check::kContent, "changed after signing"},
        BrokenCase{"WrongKey", Breakage::kKey, false, Check::kSignatureValue,
                   "does not verify with the key of the signer's certificate"},
        BrokenCase{"OtherAuthority", Breakage::kAuthority, false, Check::kCertificate,
                   "does not chain to a trusted authority: unable to get local issuer certificate"},
        BrokenCase{"ExpiredSigner", Breakage::kExpired, true, Check::kValidity,
                   "the signer's certificate expired on 2021-01-01"}),
    [](const ::testing::TestParamInfo<BrokenCase>& info) { return info.param.name; });

TEST(CmsVerifyTest, TheWrongKeysSignatureStillNamesTheCertificateItClaims) {
  const SignatureSummary summary =
      only(verifyCms(signedCms(kDocument, false, Breakage::kKey), std::nullopt, testAnchors()));
  // The subject comes from the certificate the signature carries, so it is reported even though
  // the signature was not made with that certificate's key.
  EXPECT_EQ(summary.signerSubject, signatures_test::kSignerSubject);
}

TEST(CmsVerifyTest, ASignatureByAnAuthorityNotTrustedFails) {
  // The signature is the same kind that verifies against testAnchors. Only the trusted authorities
  // differ, so the failure can come from nothing else.
  const SignatureSummary summary =
      only(verifyCms(signedCms(kDocument, false), std::nullopt, signatures_test::otherAnchors()));
  EXPECT_EQ(summary.failedCheck, Check::kCertificate);
  EXPECT_EQ(summary.signerSubject, signatures_test::kSignerSubject);
}

TEST(CmsVerifyTest, TheOtherAuthoritysSignerVerifiesWhenItIsTrusted) {
  // kAuthority yields a sound signature by a signer of the other authority. It fails in the table
  // above only because testAnchors does not include that authority.
  const SignatureSummary summary = only(
      verifyCms(signedCms(kDocument, false, Breakage::kAuthority), std::nullopt, signatures_test::otherAnchors()));
  EXPECT_TRUE(summary.verified()) << summary.reason;
  EXPECT_EQ(summary.signerSubject, "CN=testar signer of the other CA,O=testar");
}

struct UnreadableCase {
  const char* name;
  std::string bytes;
  const char* reason;  // a part of it
};

class CmsUnreadableTest : public ::testing::TestWithParam<UnreadableCase> {};

TEST_P(CmsUnreadableTest, FailsDecoding) {
  const SignatureSummary summary = only(verifyCms(GetParam().bytes, std::nullopt, testAnchors()));
  // Input that cannot be read as CMS has to end in a summary with a reason, since only() still
  // expects one to look at.
  EXPECT_EQ(summary.failedCheck, Check::kDecoding);
  EXPECT_THAT(summary.reason, HasSubstr(GetParam().reason));
}

// The rows stop at different stages of reading: nothing at all, text in none of the accepted
// encodings, base64 whose result is not DER, DER that holds something other than CMS, and PEM with
// the label of a certificate.
INSTANTIATE_TEST_SUITE_P(
    Outputs, CmsUnreadableTest,
    ::testing::Values(UnreadableCase{"Empty", "", "not a CMS signature"},
                      UnreadableCase{"NotBase64", "!not base64 at all", "neither DER, PEM nor base64"},
                      UnreadableCase{"Base64OfText", "aGVsbG8gd29ybGQ=", "its base64 text is not DER"},
                      UnreadableCase{"DerThatIsNoCms", std::string("\x30\x03\x02\x01\x05", 5), "not a CMS signature"},
                      UnreadableCase{"PemOfACertificate", "-----BEGIN CERTIFICATE-----\nMIIB\n-----END CERTIFICATE-----\n",
                                     "not a CMS signature in PEM"}),
    [](const ::testing::TestParamInfo<UnreadableCase>& info) { return info.param.name; });

TEST(CmsVerifyTest, TwoSignaturesASecondApartGiveEqualSummaries) {
  for (bool detached : {false, true}) {
    const std::string first = signedCms(kDocument, detached, Breakage::kNone, kSignedAt);
    const std::string second = signedCms(kDocument, detached, Breakage::kNone, kSignedAt + 1);
    // The signing time is part of the signed attributes, so one second changes the bytes. Were the
    // two signatures identical, the comparison below would prove nothing.
    ASSERT_NE(first, second);
    // Equality here means that the summary leaves out the signing time and the signature bytes, so
    // summaries from separate runs can be compared.
    EXPECT_EQ(only(verifyCms(first, kDocument, testAnchors())), only(verifyCms(second, kDocument, testAnchors())));
  }
}

TEST(CmsVerifyTest, AnotherDocumentGivesAnotherContentDigest) {
  const std::string other = "another document";
  const SignatureSummary first = only(verifyCms(signedCms(kDocument, false), std::nullopt, testAnchors()));
  const SignatureSummary second = only(verifyCms(signedCms(other, false), std::nullopt, testAnchors()));
  EXPECT_TRUE(second.verified());
  // The counterpart of the test above: a new signing time leaves the summary alone, but a new
  // document must show in it.
  EXPECT_NE(first.contentSha256, second.contentSha256);
  EXPECT_EQ(second.contentSha256, signatures_test::sha256Hex(other));
}

TEST(CmsVerifyTest, AnEmptyContentIsSignedAndVerified) {
  // An empty string counts as content that is present, unlike std::nullopt, which gives
  // kContentMissing for a detached signature. A check for emptiness in place of presence would mix
  // the two up.
  const SignatureSummary summary = only(verifyCms(signedCms("", true), std::string(), testAnchors()));
  EXPECT_TRUE(summary.verified()) << summary.reason;
  EXPECT_EQ(summary.covers, "the detached content (0 bytes)");
  EXPECT_EQ(summary.contentSha256, signatures_test::sha256Hex(""));
}

}  // namespace
