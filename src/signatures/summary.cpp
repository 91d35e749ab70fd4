/*
 * Gives formats and checks their display names and keeps a single failure per summary.
 * Verification code may note as many failures as it finds, in whatever order it finds them;
 * noteFailure alone decides which one stays.
 */
#include "signatures/summary.h"

#include <utility>

namespace signatures {

std::string_view formatName(Format format) {
  switch (format) {
    case Format::kCmsAttached: return "CMS attached";
    case Format::kCmsDetached: return "CMS detached";
    case Format::kPdf: return "PDF";
    case Format::kXmlDsig: return "XML-DSig";
  }
  // Reached only by a value that no case names. Leaving out a default label lets compilers warn
  // about an enumerator without a case.
  return "";
}

std::string_view checkName(Check check) {
  switch (check) {
    case Check::kNone: return "";
    case Check::kDecoding: return "decoding";
    case Check::kContentMissing: return "content missing";
    case Check::kCoverage: return "coverage";
    case Check::kSignatureValue: return "signature value";
    case Check::kContent: return "content";
    case Check::kCertificate: return "certificate";
    case Check::kValidity: return "validity";
    case Check::kKeyUsage: return "key usage";
  }
  return "";
}

void noteFailure(SignatureSummary& summary, Check check, std::string reason) {
  // The check declared earlier in the enumeration wins, and of two equal checks the first reason
  // stays. Noting a later check and then an earlier one leaves the earlier, as does the reverse,
  // so reordering the enumerators changes what gets reported.
  if (summary.failedCheck != Check::kNone && summary.failedCheck <= check) return;
  summary.failedCheck = check;
  summary.reason = std::move(reason);
}

SignatureSummary failedSummary(Format format, Check check, std::string reason) {
  SignatureSummary summary;
  summary.format = format;
  noteFailure(summary, check, std::move(reason));
  return summary;
}

}  // namespace signatures
