// The stand-in signer started with --signing-dir answers real signatures
// over its real TLS connection (the stand-in is built on Linux only).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "connection/signer_connection.h"
#include "json/reader.h"
#include "text/base64.h"
#include "signatures/verify.h"
#include "signatures_fixture.h"
#include "signing/pdf_making.h"
#include "support/host_paths.h"
#include "support/signer_fixture.h"

namespace {

using signatures::Check;
using signatures::SignatureSummary;
using signatures_test::only;
using signatures_test::testAnchors;
using ::testing::HasSubstr;

std::string base64(std::string_view bytes) {
  std::string text;
  for (char c : signatures_test::base64Lines(bytes)) {
    if (c != '\n') text += c;
  }
  return text;
}

class RealSigningTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { testsupport::trustTestCa(); }

  void SetUp() override {
    ASSERT_NE(signer_.port(), 0);
    auto opened = connection::SignerConnection::open(signer_.url(), std::chrono::seconds(10));
    ASSERT_TRUE(opened.ok()) << opened.message();
    connection_ = std::move(opened).value();
  }

  /// The response to `request`.
  json::Object exchange(const std::string& request) {
    EXPECT_TRUE(connection_->sendText(request).ok());
    std::string reply;
    common::Status read = connection_->readMessage(reply);
    EXPECT_TRUE(read.ok()) << read.message();
    auto parsed = json::readRequest(reply);
    EXPECT_TRUE(parsed.ok() && parsed.value()) << reply;
    return parsed.ok() && parsed.value() ? *parsed.value() : json::Object{};
  }

  /// The decoded "signature" of the response to `request`.
  std::string signature(const std::string& request) {
    const json::Object response = exchange(request);
    auto found = response.find("signature");
    if (found == response.end() || !found->second.isString()) {
      ADD_FAILURE() << "no signature in the response to " << request;
      return "";
    }
    auto decoded = text::decodeBase64(found->second.asString());
    EXPECT_TRUE(decoded.ok()) << decoded.message();
    return decoded.ok() ? decoded.value() : "";
  }

  testsupport::StandinSigner signer_{testsupport::serverCertificate(),
                                     {"--signing-dir", testsupport::hostPath(testsupport::certificateFolder())}};
  std::unique_ptr<connection::SignerConnection> connection_;
};

TEST_F(RealSigningTest, SignsAPdfItMakes) {
  const SignatureSummary summary =
      only(signatures::verifyPdf(signature(R"({"command":"sign","type":"pdf"})"), testAnchors()));
  EXPECT_TRUE(summary.verified()) << summary.reason;
  EXPECT_EQ(summary.signerSubject, signatures_test::kSignerSubject);
}

TEST_F(RealSigningTest, SignsTheRequestsPdf) {
  const std::string document = standin::signing::onePagePdf("sent in the request");
  const SignatureSummary summary = only(signatures::verifyPdf(
      signature(R"({"command":"sign","type":"pdf","document":")" + base64(document) + "\"}"), testAnchors()));
  EXPECT_TRUE(summary.verified()) << summary.reason;
  EXPECT_EQ(summary.contentSha256, signatures_test::sha256Hex(document));
}

TEST_F(RealSigningTest, SignsTheRequestsXmlOrOneItMakes) {
  const SignatureSummary made =
      only(signatures::verifyXmlDsig(signature(R"({"command":"sign","type":"xml"})"), testAnchors()));
  EXPECT_TRUE(made.verified()) << made.reason;
  const SignatureSummary given = only(signatures::verifyXmlDsig(
      signature(R"({"command":"sign","type":"xml","document":")" + base64("<a>given</a>") + "\"}"), testAnchors()));
  EXPECT_TRUE(given.verified()) << given.reason;
  EXPECT_EQ(given.contentSha256, signatures_test::sha256Hex("<a>given</a>"));
}

TEST_F(RealSigningTest, SignsTextAsCmsAttachedOrDetached) {
  const std::string document = "the text to sign";
  const std::string request = R"({"command":"sign","type":"text","document":")" + base64(document) + "\"";
  const json::Object attached = exchange(request + "}");
  const SignatureSummary summary =
      only(signatures::verifyCms(attached.at("signature").asString(), std::nullopt, testAnchors()));
  EXPECT_TRUE(summary.verified()) << summary.reason;
  EXPECT_EQ(summary.contentSha256, signatures_test::sha256Hex(document));

  const json::Object detached = exchange(request + R"(,"detached":true})");
  const std::string& text = detached.at("signature").asString();
  EXPECT_EQ(only(signatures::verifyCms(text, std::nullopt, testAnchors())).failedCheck, Check::kContentMissing);
  EXPECT_TRUE(only(signatures::verifyCms(text, document, testAnchors())).verified());
}

TEST_F(RealSigningTest, SignsEachDocumentOfAListAsXmlText) {
  const json::Object response = exchange(R"({"command":"signxml","documents":["<a/>",")" + base64("<b>2</b>") + "\"]}");
  const json::Array& list = response.at("listOfSignatures").asArray();
  ASSERT_EQ(list.size(), 2u);
  const SignatureSummary first = only(signatures::verifyXmlDsig(list[0].asString(), testAnchors()));
  const SignatureSummary second = only(signatures::verifyXmlDsig(list[1].asString(), testAnchors()));
  EXPECT_TRUE(first.verified()) << first.reason;
  EXPECT_TRUE(second.verified()) << second.reason;
  EXPECT_EQ(first.contentSha256, signatures_test::sha256Hex("<a></a>"));
  EXPECT_EQ(second.contentSha256, signatures_test::sha256Hex("<b>2</b>"));
}

TEST_F(RealSigningTest, AListWithoutDocumentsHasTwoSignedOnes) {
  const json::Object response = exchange(R"({"command":"signxmldsig"})");
  const json::Array& list = response.at("listOfSignatures").asArray();
  ASSERT_EQ(list.size(), 2u);
  for (const json::Value& item : list) EXPECT_TRUE(only(signatures::verifyXmlDsig(item.asString(), testAnchors())).verified());
}

TEST_F(RealSigningTest, KeepsTheResponsesShape) {
  const json::Object response = exchange(R"({"command":"sign","type":"pdf","standin":{"signingTime":true}})");
  EXPECT_TRUE(response.count("notAfterDateCertificate"));
  EXPECT_TRUE(response.count("SignatureValue"));
  EXPECT_TRUE(response.count("signingTime"));
}

struct BrokenCase {
  const char* name;
  const char* type;
  const char* kind;
  Check check;
};

class RealSigningBrokenTest : public RealSigningTest, public ::testing::WithParamInterface<BrokenCase> {};

TEST_P(RealSigningBrokenTest, SpoilsTheSignatureOnRequest) {
  const BrokenCase& c = GetParam();
  const std::string bytes = signature(std::string(R"({"command":"sign","type":")") + c.type +
                                      R"(","standin":{"break":")" + c.kind + "\"}}");
  const std::string type = c.type;
  const SignatureSummary summary = only(type == "pdf"   ? signatures::verifyPdf(bytes, testAnchors())
                                        : type == "xml" ? signatures::verifyXmlDsig(bytes, testAnchors())
                                                        : signatures::verifyCms(bytes, std::nullopt, testAnchors()));
  EXPECT_EQ(summary.failedCheck, c.check) << summary.reason;
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, RealSigningBrokenTest,
    ::testing::Values(BrokenCase{"PdfContent", "pdf", "content", Check::kContent},
                      BrokenCase{"PdfRevision", "pdf", "revision", Check::kContent},
                      BrokenCase{"PdfRange", "pdf", "range", Check::kCoverage},
                      BrokenCase{"PdfKey", "pdf", "key", Check::kSignatureValue},
                      BrokenCase{"XmlPartial", "xml", "partial", Check::kCoverage},
                      BrokenCase{"XmlAuthority", "xml", "authority", Check::kCertificate},
                      BrokenCase{"TextExpired", "text", "expired", Check::kValidity}),
    [](const ::testing::TestParamInfo<BrokenCase>& info) { return info.param.name; });

TEST_F(RealSigningTest, AnUndecodableSignatureOnRequest) {
  const json::Object response = exchange(R"({"command":"sign","type":"pdf","standin":{"break":"base64"}})");
  auto decoded = text::decodeBase64(response.at("signature").asString());
  EXPECT_FALSE(decoded.ok());
  const SignatureSummary summary = only(signatures::verifyPdf(response.at("signature").asString(), testAnchors()));
  EXPECT_EQ(summary.failedCheck, Check::kDecoding);
}

TEST_F(RealSigningTest, AnUnknownBreakIsAnError) {
  const json::Object response = exchange(R"({"command":"sign","type":"xml","standin":{"break":"nope"}})");
  EXPECT_EQ(response, (json::Object{{"error", "unknown standin break: nope"}}));
}

}  // namespace
