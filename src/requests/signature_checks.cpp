/*
 * Works out how each signed output has to be verified and collects the results for the log and the
 * judge. verifySignedOutputs chooses a format per output from its source, the command and the
 * request type, and verifyOne passes the text to the verifier of that format. Each output ends up
 * with at least one summary, and verificationLine and signatureFailures read those summaries
 * without verifying anything again. The text is reached through the pointer in SignedOutput, so
 * the response must outlive the verification.
 */
#include "requests/signature_checks.h"

#include <algorithm>
#include <optional>

#include "text/base64.h"
#include "signatures/summary_text.h"
#include "signatures/verify.h"

namespace requests {
namespace {

using signatures::Check;
using signatures::Format;
using signatures::SignatureSummary;

/// A "sign" signature of type pdf or xml: its base64 text decoded, then verified.
std::vector<SignatureSummary> verifyDecoded(const std::string& text, Format format,
                                            const signatures::TrustAnchors& anchors) {
  common::Result<std::string> decoded = text::decodeBase64(text);
  if (!decoded.ok()) {
    // Bad base64 ends here with a single failed summary in the requested format, and no verifier
    // runs.
    return {signatures::failedSummary(format, Check::kDecoding, "the signature is not base64: " + decoded.message())};
  }
  return format == Format::kPdf ? signatures::verifyPdf(decoded.value(), anchors)
                                : signatures::verifyXmlDsig(decoded.value(), anchors);
}

// The text goes on undecoded, because verifyCms itself accepts DER, PEM and base64.
std::vector<SignatureSummary> verifyAsCms(const std::string& text, const DetachedContent& detached,
                                          const signatures::TrustAnchors& anchors) {
  std::optional<std::string_view> content;
  // Without bytes the optional stays unset, which verifyCms reports as missing content for a
  // detached signature. An empty document still sets it and is verified as 0 bytes.
  if (detached.bytes) content = *detached.bytes;
  std::vector<SignatureSummary> summaries = signatures::verifyCms(text, content, anchors);
  if (!detached.problem.empty()) {
    for (SignatureSummary& summary : summaries) {
      // verifyCms knows only that the content is missing, while the problem says why. Other
      // failures keep their own reason, and so does an attached signature, which does not need the
      // detached content.
      if (summary.failedCheck == Check::kContentMissing) summary.reason = detached.problem;
    }
  }
  return summaries;
}

/// What an output is to be, by its request: XML lists and "sign" of pdf or
/// xml are documents; everything else is CMS (attached or detached).
Format expectedFormat(const SignedOutput& output, const std::string& command, const std::string& reqType) {
  // For list elements only the command counts: under "signxml" an element is XML-DSig even if the
  // request type is "pdf".
  if (output.source == SignedOutput::Source::kList) {
    return command == "signxml" || command == "signxmldsig" ? Format::kXmlDsig : Format::kCmsAttached;
  }
  if (reqType == "pdf") return Format::kPdf;
  if (reqType == "xml") return Format::kXmlDsig;
  // Stands for both CMS forms, since only the parsed signature shows whether it is detached.
  return Format::kCmsAttached;
}

std::vector<SignatureSummary> verifyOne(const SignedOutput& output, Format format, const DetachedContent& detached,
                                        const signatures::TrustAnchors& anchors) {
  const bool decoded = output.source == SignedOutput::Source::kSignature;
  switch (format) {
    // No look at the source is needed here, as expectedFormat gives kPdf to "signature" members
    // alone.
    case Format::kPdf: return verifyDecoded(*output.text, Format::kPdf, anchors);
    case Format::kXmlDsig:
      // A "signature" member carries its XML as base64, a list element carries the document
      // itself.
      return decoded ? verifyDecoded(*output.text, Format::kXmlDsig, anchors)
                     : signatures::verifyXmlDsig(*output.text, anchors);
    case Format::kCmsAttached:
    case Format::kCmsDetached: break;
  }
  return verifyAsCms(*output.text, detached, anchors);
}

}  // namespace

bool VerifiedOutput::verified() const {
  // all_of is true for an empty list, so this answer relies on verifySignedOutputs leaving no
  // output without a summary.
  return std::all_of(summaries.begin(), summaries.end(),
                     [](const SignatureSummary& summary) { return summary.verified(); });
}

std::vector<VerifiedOutput> verifySignedOutputs(const std::vector<SignedOutput>& outputs, const std::string& command,
                                                const std::string& reqType, const DetachedContent& detached,
                                                const signatures::TrustAnchors& anchors) {
  std::vector<VerifiedOutput> verified;
  verified.reserve(outputs.size());
  for (const SignedOutput& output : outputs) {
    const Format format = expectedFormat(output, command, reqType);
    VerifiedOutput one{output.source, output.index, output.path, verifyOne(output, format, detached, anchors)};
    // Without this entry an output holding no signature would count as verified.
    if (one.summaries.empty()) {
      one.summaries.push_back(signatures::failedSummary(format, Check::kDecoding, "it holds no signature"));
    }
    verified.push_back(std::move(one));
  }
  return verified;
}

std::string verificationLine(const VerifiedOutput& output, std::string_view messageID) {
  std::string line = output.verified() ? "Signature verified for message ID " : "Signature verification failed for message ID ";
  line.append(messageID);
  line += ": " + output.path + ": ";
  // Two summaries A and B end the line as "PATH: A | B".
  for (std::size_t i = 0; i < output.summaries.size(); ++i) {
    if (i > 0) line += " | ";
    line += signatures::summaryLine(output.summaries[i]);
  }
  return line;
}

std::vector<SignatureFailure> signatureFailures(const std::vector<VerifiedOutput>& outputs) {
  std::vector<SignatureFailure> failures;
  for (const VerifiedOutput& output : outputs) {
    for (const SignatureSummary& summary : output.summaries) {
      if (summary.verified()) continue;
      failures.push_back({output.path, std::string(signatures::checkName(summary.failedCheck)), summary.reason});
      // One entry per output: if the second and third of three signatures failed, only the second
      // is listed.
      break;
    }
  }
  return failures;
}

}  // namespace requests
