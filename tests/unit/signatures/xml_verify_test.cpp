// XML-DSig signatures made by the stand-in signer's signing code, verified.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "signatures/verify.h"
#include "signatures_fixture.h"
#include "signing/xml_signing.h"

namespace {

using signatures::Check;
using signatures::Format;
using signatures::SignatureSummary;
using signatures::verifyXmlDsig;
using signatures_test::identities;
using signatures_test::only;
using signatures_test::testAnchors;
using standin::signing::Breakage;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// Already in canonical form (C14N 1.0): its digest is that of its bytes.
const std::string kDocument = "<order id=\"7\"><item n=\"1\">paper</item><item n=\"2\">ink</item></order>";

// On a signing failure this records the error and returns an empty string, which then fails
// verification as "not well-formed XML"; the signing message logged here is the one to look at
// first.
std::string signedXml(const std::string& document, Breakage breakage = Breakage::kNone) {
  auto signedDocument = standin::signing::signXml(document, identities(), breakage);
  EXPECT_TRUE(signedDocument.ok()) << signedDocument.message();
  return signedDocument.ok() ? signedDocument.value() : std::string();
}

TEST(XmlVerifyTest, AnEnvelopedSignatureVerifiesAndSaysWhatItSigned) {
  const SignatureSummary summary = only(verifyXmlDsig(signedXml(kDocument), testAnchors()));
  EXPECT_TRUE(summary.verified()) << summary.reason;
  EXPECT_EQ(summary.format, Format::kXmlDsig);
  EXPECT_EQ(summary.signerSubject, signatures_test::kSignerSubject);
  EXPECT_EQ(summary.signerIssuer, signatures_test::kSignerIssuer);
  EXPECT_EQ(summary.digestAlgorithm, "sha256");
  EXPECT_EQ(summary.signatureAlgorithm, "ecdsa-with-SHA256");
  EXPECT_THAT(summary.signedAttributes, IsEmpty());
  EXPECT_EQ(summary.covers, "the whole document (enveloped, URI=\"\")");
  // The digest can be taken from the constant's own bytes because these are already canonical and
  // the signature is left out of the content.
  EXPECT_EQ(summary.contentSha256, signatures_test::sha256Hex(kDocument));
}

// A summary may hold nothing that changes from one signing to the next, such as the signature
// value. A new field of that kind would break this equality.
TEST(XmlVerifyTest, TwoSignaturesOfTheSameDocumentGiveEqualSummaries) {
  const std::string first = signedXml(kDocument);
  const std::string second = signedXml(kDocument);
  // If both documents had the same bytes, equal summaries would prove nothing.
  ASSERT_NE(first, second);  // ECDSA signature values differ every time
  EXPECT_EQ(only(verifyXmlDsig(first, testAnchors())), only(verifyXmlDsig(second, testAnchors())));
}

TEST(XmlVerifyTest, AnotherDocumentGivesAnotherContentDigest) {
  const std::string other = "<order id=\"8\"/>";
  const SignatureSummary summary = only(verifyXmlDsig(signedXml(other), testAnchors()));
  EXPECT_TRUE(summary.verified()) << summary.reason;
  // Canonical form writes an empty element as a start and end tag, so the digest is that of <order
  // id="8"></order> and not of the shorter text that was signed.
  EXPECT_EQ(summary.contentSha256, signatures_test::sha256Hex("<order id=\"8\"></order>"));
}

// C14N 1.0 without comments drops them, so neither the reference digest nor the content digest
// sees the insertion, and the whole summary stays equal.
TEST(XmlVerifyTest, ACommentAddedAfterSigningChangesNothingSigned) {
  std::string document = signedXml(kDocument);
  const SignatureSummary before = only(verifyXmlDsig(document, testAnchors()));
  // The first <item lies inside the root element, in the signed region, where an added element or
  // text would change the digest.
  document.insert(document.find("<item"), "<!-- not signed -->");
  const SignatureSummary after = only(verifyXmlDsig(document, testAnchors()));
  EXPECT_TRUE(after.verified()) << after.reason;
  EXPECT_EQ(after, before);
}

// The check has to match exactly and the reason in part, so the wording around the quoted part can
// change freely.
struct BrokenCase {
  const char* name;
  Breakage breakage;
  Check check;
  const char* reason;  // a part of it
};

class XmlBrokenTest : public ::testing::TestWithParam<BrokenCase> {};

TEST_P(XmlBrokenTest, FailsWithItsReason) {
  const BrokenCase& c = GetParam();
  // Each case signs the same document anew with one thing broken, so the difference in outcome
  // comes from that breakage alone.
  const SignatureSummary summary = only(verifyXmlDsig(signedXml(kDocument, c.breakage), testAnchors()));
  EXPECT_EQ(summary.failedCheck, c.check) << summary.reason;
  EXPECT_THAT(summary.reason, HasSubstr(c.reason));
}

// Each breakage has to be reported by its own check, as a refusal for the wrong cause would
// mislead whoever reads the reason. The lambda turns the name into the last part of the test's
// name, as in Kinds/XmlBrokenTest.FailsWithItsReason/WrongKey, so names must be unique and made of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Kinds, XmlBrokenTest,
    ::testing::Values(
        BrokenCase{"ContentChanged", Breakage::kContent, Check::kContent,
                   "the document changed after signing: the digest of the reference URI=\"\" is not the one signed"},
        BrokenCase{"WrongKey", Breakage::kKey, Check::kSignatureValue,
                   "does not verify with the key of the signer's certificate"},
        BrokenCase{"OtherAuthority", Breakage::kAuthority, Check::kCertificate, "does not chain"},
        BrokenCase{"ExpiredSigner", Breakage::kExpired, Check::kValidity, "expired on 2021-01-01"},
        BrokenCase{"PartOfTheDocument", Breakage::kPartial, Check::kCoverage,
                   "the signature covers only the element #signed-part, not the whole document"}),
    [](const ::testing::TestParamInfo<BrokenCase>& info) { return info.param.name; });

// The document is made just like the one that verifies above and only the anchors differ. The
// signer's subject is still filled in, so a reader of the failure can tell whose certificate was
// refused.
TEST(XmlVerifyTest, ASignatureByAnAuthorityNotTrustedFails) {
  const SignatureSummary summary = only(verifyXmlDsig(signedXml(kDocument), signatures_test::otherAnchors()));
  EXPECT_EQ(summary.failedCheck, Check::kCertificate);
  EXPECT_EQ(summary.signerSubject, signatures_test::kSignerSubject);
}

TEST(XmlVerifyTest, TheContentDigestLeavesTheSignatureOut) {
  // A part signed alone still gives the digest of the whole document.
  const SignatureSummary partial = only(verifyXmlDsig(signedXml(kDocument, Breakage::kPartial), testAnchors()));
  // What was signed and what the content digest spans are separate facts: here one is a single
  // element, the other the whole document.
  EXPECT_EQ(partial.covers, "the element #signed-part");
  // The expected text differs from kDocument in the Id attribute on the first item, which the
  // partial signature refers to. Id stands before n because canonical form sorts attributes by
  // name and capitals sort before small letters.
  EXPECT_EQ(partial.contentSha256,
            signatures_test::sha256Hex(
                "<order id=\"7\"><item Id=\"signed-part\" n=\"1\">paper</item><item n=\"2\">ink</item></order>"));
}

struct UnreadableCase {
  const char* name;
  std::string document;
  const char* reason;  // a part of it
};

class XmlUnreadableTest : public ::testing::TestWithParam<UnreadableCase> {};

TEST_P(XmlUnreadableTest, FailsDecoding) {
  const SignatureSummary summary = only(verifyXmlDsig(GetParam().document, testAnchors()));
  EXPECT_EQ(summary.failedCheck, Check::kDecoding);
  // The format is reported even when the text cannot be parsed at all.
  EXPECT_EQ(summary.format, Format::kXmlDsig);
  EXPECT_THAT(summary.reason, HasSubstr(GetParam().reason));
}

// Two of the well-formed cases show that a Signature element counts only in the XML-DSig
// namespace, not by its local name. In EntityDeclarations &y; would expand to just xxxx, so it is
// the declaration that is refused and not the size of the result.
INSTANTIATE_TEST_SUITE_P(
    Documents, XmlUnreadableTest,
    ::testing::Values(
        UnreadableCase{"Empty", "", "not well-formed XML"},
        UnreadableCase{"Base64Text", "PD94bWwgdmVyc2lvbj0iMS4wIj8+", "not well-formed XML"},
        UnreadableCase{"Unclosed", "<a><b></a>", "not well-formed XML"},
        UnreadableCase{"Unsigned", "<a><b/></a>", "has no XML-DSig Signature element"},
        UnreadableCase{"SignatureOfAnotherNamespace", "<a><Signature xmlns=\"urn:other\"/></a>",
                       "has no XML-DSig Signature element"},
        UnreadableCase{"EntityDeclarations",
                       "<!DOCTYPE a [<!ENTITY x \"xx\"><!ENTITY y \"&x;&x;\">]><a>&y;</a>",
                       "declares entities, which are not accepted"}),
    [](const ::testing::TestParamInfo<UnreadableCase>& info) { return info.param.name; });

// Canonical form leaves the document type declaration out and the entity is not used, so the
// signed content is unchanged. The refusal can therefore come only from the declaration.
TEST(XmlVerifyTest, ASignedDocumentThatDeclaresEntitiesIsRefused) {
  std::string document = signedXml(kDocument);
  // The declaration has to stand directly in the prolog, after any XML declaration, so the place
  // is found by the root's start tag instead of taking position 0.
  const std::size_t root = document.find("<order");
  // Inserting at npos would throw std::out_of_range.
  ASSERT_NE(root, std::string::npos);
  document.insert(root, "<!DOCTYPE order [<!ENTITY e \"text\">]>\n");
  const SignatureSummary summary = only(verifyXmlDsig(document, testAnchors()));
  EXPECT_EQ(summary.failedCheck, Check::kDecoding);
}

}  // namespace
