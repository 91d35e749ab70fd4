// XML-DSig signatures made by the xmlsec1 command, verified (the bare
// KeyValue attack among them), the stand-in's checked by it, and content
// digests checked against xmllint's canonical form.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "command_line_tools.h"
#include "signatures/verify.h"
#include "signatures_fixture.h"
#include "signing/xml_signing.h"

namespace {

using signatures::Check;
using signatures::SignatureSummary;
using signatures_test::only;
using signatures_test::scratchFile;
using signatures_test::testAnchors;
using signatures_test::tool;
using standin::signing::Breakage;
using ::testing::HasSubstr;

/// A document with an enveloped signature template whose KeyInfo is `keyInfo`.
std::string signatureTemplate(const std::string& signatureMethod, const std::string& keyInfo) {
  // The empty DigestValue and SignatureValue are there for xmlsec1 to fill in, and the empty
  // elements passed as keyInfo tell it which key data to write. Both arguments are inserted as raw
  // markup. The enveloped transform takes the Signature out of the digested content, without which
  // filling in the values would change what was digested.
  return "<?xml version=\"1.0\"?>\n<invoice n=\"1\"><total>10</total>"
         "<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><SignedInfo>"
         "<CanonicalizationMethod Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"/>"
         "<SignatureMethod Algorithm=\"" + signatureMethod + "\"/>"
         "<Reference URI=\"\"><Transforms>"
         "<Transform Algorithm=\"http://www.w3.org/2000/09/xmldsig#enveloped-signature\"/></Transforms>"
         "<DigestMethod Algorithm=\"http://www.w3.org/2001/04/xmlenc#sha256\"/><DigestValue/></Reference>"
         "</SignedInfo><SignatureValue/><KeyInfo>" + keyInfo + "</KeyInfo></Signature></invoice>\n";
}

// Every template here is signed with an RSA key, so the method has to be an RSA one as well.
constexpr const char* kRsaSha256 = "http://www.w3.org/2001/04/xmldsig-more#rsa-sha256";

/// `xmlsec1 --sign` of the template with the key (and certificates) `keys`.
std::string signedByXmlsec(const std::string& signatureMethod, const std::string& keyInfo, const std::string& keys) {
  const std::string in = signatures_test::writeScratch("template.xml", signatureTemplate(signatureMethod, keyInfo));
  // The argument after --privkey-pem is a key file, optionally followed by certificate files after
  // commas, so one string can carry both.
  tool("xmlsec1", {"--sign", "--privkey-pem", keys, "--output", scratchFile("signed.xml"), in});
  // The file signed.xml stays in the scratch directory, and BareKeyValueTest verifies it by that
  // name; a further call writes over it.
  return signatures_test::readScratch("signed.xml");
}

// Shows both sides on the same document: xmlsec1 exits with 0 although it was given a trusted
// authority, because the signature matches the key inside the document, while verifyXmlDsig
// demands a certificate for that key.
TEST(BareKeyValueTest, TheCommandAcceptsItButVerificationRefusesIt) {
  const std::string document = signedByXmlsec(kRsaSha256, "<KeyValue/>", signatures_test::rsaSigner().key);
  // These two assertions make sure the document holds a bare key and no certificate data.
  // Otherwise the refusal below could have another cause.
  ASSERT_THAT(document, HasSubstr("<RSAKeyValue>"));
  ASSERT_THAT(document, ::testing::Not(HasSubstr("X509")));
  // What makes it an attack: the command takes the key the document brings.
  const signatures_test::ToolRun accepted = signatures_test::runTool(
      "xmlsec1", {"--verify", "--trusted-pem", signatures_test::certificateFile("ca.pem"), scratchFile("signed.xml")});
  ASSERT_EQ(accepted.exitStatus, 0) << accepted.err;

  const SignatureSummary summary = only(signatures::verifyXmlDsig(document, testAnchors()));
  // The failed check is the certificate one and not the signature value, since the command has
  // just shown that the value fits the key.
  EXPECT_EQ(summary.failedCheck, Check::kCertificate);
  EXPECT_THAT(summary.reason, HasSubstr("carries no X.509 certificate for its key"));
}

TEST(XmlsecCommandTest, AnRsaSignatureWithItsCertificateVerifies) {
  const auto& rsa = signatures_test::rsaSigner();
  // With the certificate listed after the key, xmlsec1 can fill the empty X509Certificate element,
  // which gives verification a chain to follow to the test anchors.
  const std::string document =
      signedByXmlsec(kRsaSha256, "<X509Data><X509Certificate/></X509Data>", rsa.key + "," + rsa.certificate);
  const SignatureSummary summary = only(signatures::verifyXmlDsig(document, testAnchors()));
  EXPECT_TRUE(summary.verified()) << summary.reason;
  EXPECT_EQ(summary.signerSubject, "CN=testar RSA signer");
  EXPECT_EQ(summary.signatureAlgorithm, "sha256WithRSAEncryption");
  EXPECT_EQ(summary.covers, "the whole document (enveloped, URI=\"\")");
}

// A KeyName gives neither a key nor a certificate, so the signer cannot be established from the
// document. It has to end at the same check as the bare key.
TEST(XmlsecCommandTest, AKeyNameAloneIsRefused) {
  const std::string document =
      signedByXmlsec(kRsaSha256, "<KeyName>signer</KeyName>", signatures_test::rsaSigner().key);
  const SignatureSummary summary = only(signatures::verifyXmlDsig(document, testAnchors()));
  EXPECT_EQ(summary.failedCheck, Check::kCertificate) << summary.reason;
}

// Runs the check in the other direction: an independent program judges what signXml produces, so a
// mistake shared by our signing and verifying code would not go unnoticed.
TEST(StandinXmlTest, TheCommandVerifiesTheStandInsSignatureAndRefusesItsChangedOne) {
  const std::string document = "<invoice n=\"1\"><total>10</total></invoice>";
  for (Breakage breakage : {Breakage::kNone, Breakage::kContent, Breakage::kAuthority}) {
    auto signedDocument = standin::signing::signXml(document, signatures_test::identities(), breakage);
    ASSERT_TRUE(signedDocument.ok()) << signedDocument.message();
    const signatures_test::ToolRun verified = signatures_test::runTool(
        "xmlsec1", {"--verify", "--trusted-pem", signatures_test::certificateFile("ca.pem"),
                    signatures_test::writeScratch("standin.xml", signedDocument.value())});
    // Comparing two booleans tests both directions at once: kNone requires exit status 0, kContent
    // and kAuthority require any other.
    EXPECT_EQ(verified.exitStatus == 0, breakage == Breakage::kNone) << verified.err;
  }
}

// The expected digest comes from xmllint's output for the unsigned document, the actual one from
// the signed document. They can agree only if the signature is taken out and the rest is
// canonicalised in the same way.
TEST(ContentDigestTest, IsTheDigestOfTheCanonicalDocumentWithoutItsSignature) {
  // Not canonical as written: attribute order and quotes, an empty element,
  // a character reference, a processing instruction, namespaces. (No
  // comment: xmllint's canonical form keeps them, a signature's leaves them out.)
  const std::string document =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<doc xmlns:b=\"urn:b\" z='3' a=\"1\"><b:e/>\n  <f>t&#233;&amp;x</f><?pi data?>\n</doc>\n";
  auto signedDocument = standin::signing::signXml(document, signatures_test::identities(), Breakage::kNone);
  ASSERT_TRUE(signedDocument.ok()) << signedDocument.message();
  const std::string canonical = tool("xmllint", {"--c14n", signatures_test::writeScratch("plain.xml", document)});
  // Without any output from xmllint the comparison at the end would be against the digest of
  // nothing.
  ASSERT_FALSE(canonical.empty());
  const SignatureSummary summary = only(signatures::verifyXmlDsig(signedDocument.value(), testAnchors()));
  EXPECT_TRUE(summary.verified()) << summary.reason;
  EXPECT_EQ(summary.contentSha256, signatures_test::sha256Hex(canonical));
}

}  // namespace
