// The failure a summary reports, whichever order the checks ran in.
#include "signatures/summary.h"

#include <gtest/gtest.h>

namespace {

using signatures::Check;
using signatures::noteFailure;
using signatures::SignatureSummary;

TEST(NoteFailureTest, TheEarliestCheckInTheOrderIsReported) {
  SignatureSummary summary;
  noteFailure(summary, Check::kCertificate, "untrusted");
  noteFailure(summary, Check::kContent, "changed");
  noteFailure(summary, Check::kKeyUsage, "may not sign");
  EXPECT_EQ(summary.failedCheck, Check::kContent);
  EXPECT_EQ(summary.reason, "changed");
  EXPECT_FALSE(summary.verified());
}

TEST(NoteFailureTest, TheFirstReasonOfACheckStays) {
  SignatureSummary summary;
  noteFailure(summary, Check::kCoverage, "first");
  noteFailure(summary, Check::kCoverage, "second");
  EXPECT_EQ(summary.reason, "first");
}

TEST(NoteFailureTest, FailedSummaryStartsFromTheFailure) {
  const SignatureSummary summary = signatures::failedSummary(signatures::Format::kPdf, Check::kDecoding, "not a PDF");
  EXPECT_EQ(summary.format, signatures::Format::kPdf);
  EXPECT_EQ(summary.failedCheck, Check::kDecoding);
  EXPECT_EQ(summary.reason, "not a PDF");
  EXPECT_EQ(summary.covers, "");
}

}  // namespace
