// A signature summary as the JSON object golden files hold.
#include "signatures/summary_json.h"

#include <gtest/gtest.h>

namespace {

using signatures::Check;
using signatures::Format;
using signatures::SignatureSummary;

TEST(SummaryJsonTest, AVerifiedSignatureHasEveryMemberButTheFailure) {
  SignatureSummary summary;
  summary.format = Format::kCmsAttached;
  summary.signerSubject = "CN=signer";
  summary.signerIssuer = "CN=CA";
  summary.digestAlgorithm = "sha256";
  summary.signatureAlgorithm = "ecdsa-with-SHA256";
  summary.signedAttributes = {"contentType", "signingTime"};
  summary.covers = "the encapsulated content (3 bytes)";
  summary.contentSha256 = "ba78";
  const json::Value expected(json::Object{
      {"format", "CMS attached"},
      {"result", "verified"},
      {"signer", "CN=signer"},
      {"issuer", "CN=CA"},
      {"digestAlgorithm", "sha256"},
      {"signatureAlgorithm", "ecdsa-with-SHA256"},
      {"signedAttributes", json::Array{"contentType", "signingTime"}},
      {"covers", "the encapsulated content (3 bytes)"},
      {"contentSha256", "ba78"},
  });
  EXPECT_EQ(signatures::summaryJson(summary), expected);
}

TEST(SummaryJsonTest, AFailedSignatureNamesItsCheckAndReasonAndKeepsTheShape) {
  const SignatureSummary summary =
      signatures::failedSummary(Format::kXmlDsig, Check::kCoverage, "covers only the element #a");
  const json::Value expected(json::Object{
      {"format", "XML-DSig"},
      {"result", "failed"},
      {"failedCheck", "coverage"},
      {"reason", "covers only the element #a"},
      {"signer", ""},
      {"issuer", ""},
      {"digestAlgorithm", ""},
      {"signatureAlgorithm", ""},
      {"signedAttributes", json::Array{}},
      {"covers", ""},
      {"contentSha256", ""},
  });
  EXPECT_EQ(signatures::summaryJson(summary), expected);
}

}  // namespace
