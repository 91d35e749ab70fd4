// CMS signatures made by the openssl command, verified: other signers, other
// attribute sets and PKCS #7 as OpenSSL writes them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "command_line_tools.h"
#include "signatures/verify.h"
#include "signatures_fixture.h"
#include "signing/cms_signing.h"

namespace {

using signatures::Check;
using signatures::SignatureSummary;
using signatures_test::only;
using signatures_test::scratchFile;
using signatures_test::testAnchors;
using signatures_test::tool;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

const std::string kDocument = "a document signed with the openssl command\n";

/// A signature by `openssl cms -sign` (or `openssl smime` when `command`
/// says so) of kDocument with `extra` options, as the bytes written.
std::string opensslSignature(const std::vector<std::string>& extra, const std::string& command = "cms") {
  // The scratch names are the same for each call, so the signature is read back into memory before
  // another call can overwrite it.
  const std::string in = signatures_test::writeScratch("document.txt", kDocument);
  // With -binary openssl signs the bytes as they are. Without it the line feed that ends kDocument
  // would become CRLF, and the digest would no longer be that of kDocument.
  std::vector<std::string> args{command, "-sign", "-binary", "-in", in, "-out", scratchFile("signature")};
  args.insert(args.end(), extra.begin(), extra.end());
  tool("openssl", args);
  return signatures_test::readScratch("signature");
}

// The signer and its key are appended after the other options. An option that must follow the key
// it applies to therefore cannot be passed through more.
std::vector<std::string> signedBy(const std::string& certificate, const std::string& key,
                                  std::vector<std::string> more = {}) {
  more.insert(more.end(), {"-signer", certificate, "-inkey", key});
  return more;
}

std::vector<std::string> bySigner(std::vector<std::string> more = {}) {
  return signedBy(signatures_test::certificateFile("signer.pem"), signatures_test::certificateFile("signer.key"),
                  std::move(more));
}

TEST(OpenSslCmsTest, AnRsaSignatureVerifiesWithItsAlgorithmsNamed) {
  const auto& rsa = signatures_test::rsaSigner();
  // openssl leaves the content out unless -nodetach is given. Here it is embedded, which is why no
  // content is handed to verifyCms.
  const std::string signature = opensslSignature(signedBy(rsa.certificate, rsa.key, {"-nodetach", "-outform", "DER"}));
  const SignatureSummary summary = only(signatures::verifyCms(signature, std::nullopt, testAnchors()));
  EXPECT_TRUE(summary.verified()) << summary.reason;
  EXPECT_EQ(summary.signerSubject, "CN=testar RSA signer");
  // No -md is passed, so this is the digest openssl chooses by default.
  EXPECT_EQ(summary.digestAlgorithm, "sha256");
  // For RSA with PKCS #1 v1.5 padding, openssl names only the key's algorithm in this field; the
  // digest stands in a field of its own.
  EXPECT_EQ(summary.signatureAlgorithm, "rsaEncryption");
  EXPECT_THAT(summary.signedAttributes,
              ElementsAre("contentType", "messageDigest", "signingTime", "smimeCapabilities"));
  EXPECT_EQ(summary.contentSha256, signatures_test::sha256Hex(kDocument));
}

TEST(OpenSslCmsTest, AnRsaPssSignatureNamesItsAlgorithm) {
  const auto& rsa = signatures_test::rsaSigner();
  // The options are written out instead of using signedBy because -keyopt applies to the key named
  // before it, so it has to come after -signer and -inkey.
  const std::string signature = opensslSignature(
      {"-nodetach", "-outform", "DER", "-signer", rsa.certificate, "-inkey", rsa.key, "-keyopt", "rsa_padding_mode:pss"});
  const SignatureSummary summary = only(signatures::verifyCms(signature, std::nullopt, testAnchors()));
  EXPECT_TRUE(summary.verified()) << summary.reason;
  // PSS has an algorithm identifier of its own, so unlike the v1.5 case the padding can be told
  // from the name.
  EXPECT_EQ(summary.signatureAlgorithm, "rsassaPss");
}

/// A signature by openssl, the content it is verified over, and what comes of it.
struct OpenSslCase {
  const char* name;
  std::vector<std::string> options;
  const char* command;
  // When true, kDocument is given as the content; when false, the verifier has only what the
  // signature carries.
  bool giveContent;
  Check check;
  const char* reason;  // a part of it, when the check fails
};

class OpenSslCmsCaseTest : public ::testing::TestWithParam<OpenSslCase> {};

TEST_P(OpenSslCmsCaseTest, Verifies) {
  const OpenSslCase& c = GetParam();
  const std::string signature = opensslSignature(c.options, c.command);
  // The view points at kDocument, which lives as long as the program, so nothing dangles during
  // the call.
  const SignatureSummary summary = only(signatures::verifyCms(
      signature, c.giveContent ? std::optional<std::string_view>(kDocument) : std::nullopt, testAnchors()));
  // Rows that should verify expect kNone here, so this one comparison covers success and failure
  // alike.
  EXPECT_EQ(summary.failedCheck, c.check) << summary.reason;
  // Rows that verify have a null reason, and building a string matcher from a null pointer is
  // undefined behaviour.
  if (c.reason != nullptr) {
    EXPECT_THAT(summary.reason, HasSubstr(c.reason));
  }
}

// gtest evaluates these rows while it registers the tests, so the certificate helpers run before
// any test body, even when a filter leaves this suite out. Rows without -nodetach give detached
// signatures: DetachedPem verifies because it is handed the content, while DetachedWithoutContent
// differs only in lacking it. A TLS server's certificate is accepted as a signer, but one whose
// key usage allows only other uses fails with kKeyUsage. The self-signed certificate fails on its
// chain, with kCertificate.
INSTANTIATE_TEST_SUITE_P(
    Signatures, OpenSslCmsCaseTest,
    ::testing::Values(
        OpenSslCase{"DetachedPem", bySigner({"-outform", "PEM"}), "cms", true, Check::kNone, nullptr},
        OpenSslCase{"DetachedWithoutContent", bySigner({"-outform", "PEM"}), "cms", false, Check::kContentMissing,
                    "signedContent"},
        OpenSslCase{"Pkcs7PemBySmime", bySigner({"-nodetach", "-outform", "PEM"}), "smime", false, Check::kNone,
                    nullptr},
        OpenSslCase{"Sha512", bySigner({"-nodetach", "-outform", "DER", "-md", "sha512"}), "cms", false, Check::kNone,
                    nullptr},
        OpenSslCase{"NoSignedAttributes", bySigner({"-outform", "DER", "-noattr"}), "cms", true, Check::kNone, nullptr},
        OpenSslCase{"NoCertificate", bySigner({"-nodetach", "-outform", "DER", "-nocerts"}), "cms", false,
                    Check::kCertificate, "carries no certificate of its signer"},
        OpenSslCase{"ATlsServersCertificate",
                    signedBy(signatures_test::certificateFile("server.pem"),
                             signatures_test::certificateFile("server.key"), {"-nodetach", "-outform", "DER"}),
                    "cms", false, Check::kNone, nullptr},
        OpenSslCase{"AKeyForEnciphering",
                    signedBy(signatures_test::encipheringSigner().certificate, signatures_test::encipheringSigner().key,
                             {"-nodetach", "-outform", "DER"}),
                    "cms", false, Check::kKeyUsage, "allows neither digitalSignature nor nonRepudiation"},
        OpenSslCase{"SelfSigned",
                    signedBy(signatures_test::certificateFile("untrusted.pem"),
                             signatures_test::certificateFile("untrusted.key"), {"-nodetach", "-outform", "DER"}),
                    "cms", false, Check::kCertificate, "self-signed certificate"}),
    [](const ::testing::TestParamInfo<OpenSslCase>& info) { return info.param.name; });

// Without signed attributes the signature covers the content itself, and there is no messageDigest
// to compare first. A changed content therefore shows up as kSignatureValue, where a signature
// with attributes gives kContent.
TEST(OpenSslCmsTest, WithoutSignedAttributesAChangedContentFailsTheSignatureValue) {
  const std::string signature = opensslSignature(bySigner({"-outform", "DER", "-noattr"}));
  const SignatureSummary summary =
      only(signatures::verifyCms(signature, std::string("another document"), testAnchors()));
  EXPECT_EQ(summary.failedCheck, Check::kSignatureValue);
  EXPECT_THAT(summary.reason, HasSubstr("no signed attributes"));
  EXPECT_TRUE(summary.signedAttributes.empty());
}

TEST(OpenSslCmsTest, TheStandInsSignaturesVerifyWithTheOpensslCommand) {
  // A check of the stand-in's signatures by a verifier that is not this library.
  for (bool detached : {false, true}) {
    standin::signing::CmsOptions options;
    options.detached = detached;
    auto der = standin::signing::signCms(kDocument, signatures_test::identities(), options);
    ASSERT_TRUE(der.ok()) << der.message();
    // By default openssl asks that the signer's certificate suit S/MIME signing; -purpose any
    // lifts that demand, so the result rests on the signature and the chain to ca.pem.
    std::vector<std::string> args{"cms", "-verify", "-binary", "-inform", "DER",
                                  "-in", signatures_test::writeScratch("standin.der", der.value()),
                                  "-CAfile", signatures_test::certificateFile("ca.pem"), "-purpose", "any",
                                  "-out", scratchFile("verified.txt")};
    // A detached signature holds no content, so openssl has to be given it. The attached form is
    // verified over its own copy, with no -content.
    if (detached) args.insert(args.end(), {"-content", signatures_test::writeScratch("content.txt", kDocument)});
    tool("openssl", args);
    // openssl writes out the content it verified, so the comparison shows that both forms cover
    // exactly the bytes of kDocument.
    EXPECT_EQ(signatures_test::readScratch("verified.txt"), kDocument);
  }
}

}  // namespace
