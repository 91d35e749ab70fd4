// A signature summary's line in the detailed log.
#include "signatures/summary_text.h"

#include <gtest/gtest.h>

namespace {

using signatures::Check;
using signatures::Format;
using signatures::SignatureSummary;

SignatureSummary verifiedPdf() {
  SignatureSummary summary;
  summary.format = Format::kPdf;
  summary.signerSubject = "CN=signer,O=testar";
  summary.signerIssuer = "CN=CA";
  summary.digestAlgorithm = "sha256";
  summary.signatureAlgorithm = "sha256WithRSAEncryption";
  summary.signedAttributes = {"contentType", "messageDigest"};
  summary.covers = "the whole file";
  summary.contentSha256 = "0f3a";
  return summary;
}

TEST(SummaryLineTest, AVerifiedSignatureSaysEverythingOnOneLine) {
  EXPECT_EQ(signatures::summaryLine(verifiedPdf()),
            "PDF signature: verified; signer CN=signer,O=testar; issuer CN=CA; sha256, sha256WithRSAEncryption; "
            "signed attributes contentType, messageDigest; covers the whole file; content sha256 0f3a");
}

TEST(SummaryLineTest, AFailedCheckComesFirstWithItsReason) {
  SignatureSummary summary = verifiedPdf();
  summary.failedCheck = Check::kKeyUsage;
  summary.reason = "may not sign";
  EXPECT_EQ(signatures::summaryLine(summary).substr(0, 50), "PDF signature: failed (key usage): may not sign; s");
}

TEST(SummaryLineTest, UnknownPartsAreLeftOut) {
  const SignatureSummary summary =
      signatures::failedSummary(Format::kCmsDetached, Check::kContentMissing, "name the content");
  EXPECT_EQ(signatures::summaryLine(summary), "CMS detached signature: failed (content missing): name the content");
}

TEST(SummaryLineTest, OnlyOneAlgorithmKnownStandsAlone) {
  SignatureSummary summary;
  summary.format = Format::kXmlDsig;
  summary.signatureAlgorithm = "ecdsa-with-SHA256";
  EXPECT_EQ(signatures::summaryLine(summary), "XML-DSig signature: verified; ecdsa-with-SHA256");
}

}  // namespace
