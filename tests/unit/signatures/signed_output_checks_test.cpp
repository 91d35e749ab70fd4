// A test's signed outputs as the exchange verifies them: each by what its
// request asked for, a detached signature over the content its entry names,
// the detailed line, the failures for the judge, and the summaries that
// golden files hold in place of the signatures.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/response_paths.h"
#include "requests/detached_content.h"
#include "requests/golden_summaries.h"
#include "requests/signature_checks.h"
#include "signatures_fixture.h"
#include "signing/cms_signing.h"
#include "signing/pdf_making.h"
#include "signing/pdf_signing.h"
#include "signing/xml_signing.h"

namespace {

using requests::DetachedContent;
using requests::SignedOutput;
using requests::VerifiedOutput;
using signatures::Check;
using signatures::Format;
using testing::HasSubstr;
using testing::StartsWith;

std::string oneLine(std::string_view bytes) {
  std::string text;
  for (char c : signatures_test::base64Lines(bytes)) {
    if (c != '\n') text += c;
  }
  return text;
}

const std::string& signedPdf() {
  static const std::string pdf =
      standin::signing::signPdf(standin::signing::onePagePdf("checks"), signatures_test::identities(), {}).value();
  return pdf;
}
const std::string& signedXml() {
  static const std::string xml = standin::signing::signXml("<a>checks</a>", signatures_test::identities(),
                                                           standin::signing::Breakage::kNone)
                                     .value();
  return xml;
}
std::string cms(std::string_view content, bool detached) {
  standin::signing::CmsOptions options;
  options.detached = detached;
  return standin::signing::signCms(content, signatures_test::identities(), options).value();
}

/// Verifies one output of `source` holding `text`.
VerifiedOutput verifyOne(SignedOutput::Source source, const std::string& text, const std::string& command,
                         const std::string& type, const DetachedContent& detached = {}) {
  const std::vector<SignedOutput> outputs = {{source, 0, "out/T1", &text}};
  std::vector<VerifiedOutput> verified =
      requests::verifySignedOutputs(outputs, command, type, detached, signatures_test::testAnchors());
  EXPECT_EQ(verified.size(), 1u);
  return verified.empty() ? VerifiedOutput{} : verified.front();
}

struct KindCase {
  const char* name;
  SignedOutput::Source source;
  const char* command;
  const char* type;
  std::string text;
  Format format;
  Check failed;
};

class SignedOutputKindTest : public testing::TestWithParam<KindCase> {};

TEST_P(SignedOutputKindTest, IsVerifiedAsItsRequestAsked) {
  const KindCase& c = GetParam();
  const VerifiedOutput output = verifyOne(c.source, c.text, c.command, c.type);
  ASSERT_EQ(output.summaries.size(), 1u);
  EXPECT_EQ(output.summaries.front().format, c.format) << output.summaries.front().reason;
  EXPECT_EQ(output.summaries.front().failedCheck, c.failed) << output.summaries.front().reason;
  EXPECT_EQ(output.verified(), c.failed == Check::kNone);
}

const auto kList = SignedOutput::Source::kList;
const auto kSignature = SignedOutput::Source::kSignature;

INSTANTIATE_TEST_SUITE_P(
    Kinds, SignedOutputKindTest,
    testing::Values(
        KindCase{"XmlListOfSignxml", kList, "signxml", "", signedXml(), Format::kXmlDsig, Check::kNone},
        KindCase{"XmlListOfSignxmldsig", kList, "signxmldsig", "", signedXml(), Format::kXmlDsig, Check::kNone},
        KindCase{"P7sListAsDer", kList, "sign", "", cms("list", false), Format::kCmsAttached, Check::kNone},
        KindCase{"PdfDecoded", kSignature, "sign", "pdf", oneLine(signedPdf()), Format::kPdf, Check::kNone},
        KindCase{"XmlDecoded", kSignature, "sign", "xml", oneLine(signedXml()), Format::kXmlDsig, Check::kNone},
        KindCase{"TextAsBase64Cms", kSignature, "sign", "text", oneLine(cms("text", false)), Format::kCmsAttached,
                 Check::kNone},
        KindCase{"PdfNotBase64", kSignature, "sign", "pdf", "@@@not base64@@@", Format::kPdf, Check::kDecoding},
        KindCase{"XmlNotBase64", kSignature, "sign", "xml", "<a/>", Format::kXmlDsig, Check::kDecoding},
        // Not the kind the request asked for.
        KindCase{"XmlWherePdfWasAsked", kSignature, "sign", "pdf", oneLine(signedXml()), Format::kPdf,
                 Check::kDecoding},
        KindCase{"PdfInAnXmlList", kList, "signxml", "", signedPdf(), Format::kXmlDsig, Check::kDecoding},
        KindCase{"TextThatIsNoCms", kSignature, "sign", "text", "a text", Format::kCmsAttached, Check::kDecoding}),
    [](const testing::TestParamInfo<KindCase>& info) { return info.param.name; });

TEST(SignedOutputDetachedTest, IsVerifiedOverTheNamedContentOrSaysWhyItIsMissing) {
  const std::string signature = cms("the content", true);
  DetachedContent given;
  given.bytes = "the content";
  EXPECT_TRUE(verifyOne(kSignature, signature, "sign", "text", given).verified());

  DetachedContent other;
  other.bytes = "other content";
  EXPECT_EQ(verifyOne(kSignature, signature, "sign", "text", other).summaries.front().failedCheck, Check::kContent);

  const VerifiedOutput unnamed = verifyOne(kSignature, signature, "sign", "text");
  EXPECT_EQ(unnamed.summaries.front().failedCheck, Check::kContentMissing);
  EXPECT_THAT(unnamed.summaries.front().reason, HasSubstr("\"signedContentFile\": FILE"));

  DetachedContent unreadable;
  unreadable.problem = "signedContentFile doc.txt cannot be read: no such file";
  const VerifiedOutput missing = verifyOne(kSignature, signature, "sign", "text", unreadable);
  EXPECT_EQ(missing.summaries.front().reason, unreadable.problem);
}

TEST(DetachedContentTest, TakesTheBase64TextAtThePathOfTheRequest) {
  const config::ResponsePath path = config::compileResponsePath("payload.document").value();
  json::Object payload{{"document", "aGVsbG8="}};
  json::MaybeObject request = json::Object{{"payload", json::Value(payload)}};
  EXPECT_EQ(requests::detachedContentAt(request, path).bytes, "hello");

  payload["document"] = "not base64!";
  request = json::Object{{"payload", json::Value(payload)}};
  const DetachedContent notBase64 = requests::detachedContentAt(request, path);
  EXPECT_FALSE(notBase64.bytes);
  EXPECT_THAT(notBase64.problem, StartsWith("signedContent payload.document is not base64: illegal base64 data"));

  payload["document"] = 12.0;
  request = json::Object{{"payload", json::Value(payload)}};
  EXPECT_EQ(requests::detachedContentAt(request, path).problem,
            "signedContent payload.document names no text of the request");
  EXPECT_EQ(requests::detachedContentAt(json::MaybeObject(), path).problem,
            "signedContent payload.document names no text of the request");

  const DetachedContent absent = requests::detachedContentOfFile("no-such-document.bin");
  EXPECT_FALSE(absent.bytes);
  EXPECT_THAT(absent.problem, StartsWith("signedContentFile no-such-document.bin cannot be read: "));
}

TEST(SignedOutputLinesTest, OneLinePerOutputAndOneFailurePerFailedOutput) {
  const std::string good = signedXml();
  const std::string bad = "<a>unsigned</a>";
  const std::vector<SignedOutput> outputs = {{kList, 0, "out/T1-0.xml", &good}, {kList, 1, "out/T1-1.xml", &bad}};
  const std::vector<VerifiedOutput> verified = requests::verifySignedOutputs(
      outputs, "signxml", "", DetachedContent{}, signatures_test::testAnchors());
  ASSERT_EQ(verified.size(), 2u);
  EXPECT_THAT(requests::verificationLine(verified[0], "T1"),
              StartsWith("Signature verified for message ID T1: out/T1-0.xml: XML-DSig signature: verified; signer " +
                         std::string(signatures_test::kSignerSubject)));
  EXPECT_THAT(requests::verificationLine(verified[1], "T1"),
              StartsWith("Signature verification failed for message ID T1: out/T1-1.xml: XML-DSig signature: failed "
                         "(decoding)"));
  const std::vector<requests::SignatureFailure> failures = requests::signatureFailures(verified);
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_EQ(failures[0].file, "out/T1-1.xml");
  EXPECT_EQ(failures[0].check, "decoding");
  EXPECT_EQ(failures[0].reason, verified[1].summaries.front().reason);
}

TEST(GoldenSummariesTest, EachVerifiedTextIsReplacedByItsSummaryAndNothingElse) {
  signatures::SignatureSummary first;
  first.format = Format::kXmlDsig;
  first.contentSha256 = "11";
  signatures::SignatureSummary second = first;
  second.contentSha256 = "22";
  json::MaybeObject response = json::Object{
      {"listOfSignatures", json::Array{json::Value(1.0), "<xml one/>", "<xml two/>"}},
      {"signature", "JVBERi0="},
      {"other", "kept"}};
  const std::vector<VerifiedOutput> verified = {{kList, 2, "T1-2.xml", {second}},
                                                {kSignature, 0, "T1.pdf", {first, second}}};
  requests::putSummariesInPlace(response, verified);
  const json::Array& list = response->at("listOfSignatures").asArray();
  EXPECT_EQ(list[0].asDouble(), 1.0);
  EXPECT_EQ(list[1].asString(), "<xml one/>");  // not verified, not replaced
  EXPECT_EQ(list[2].asObject().at("contentSha256").asString(), "22");
  EXPECT_EQ(list[2].asObject().at("format").asString(), "XML-DSig");
  const json::Array& both = response->at("signature").asArray();  // two signatures in one output
  ASSERT_EQ(both.size(), 2u);
  EXPECT_EQ(both[0].asObject().at("contentSha256").asString(), "11");
  EXPECT_EQ(response->at("other").asString(), "kept");
}

}  // namespace
