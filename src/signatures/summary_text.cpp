/*
 * Builds the line from left to right: format and verdict first, then the known details, each after
 * a semicolon. One local helper adds the details, so the separator and the skipping of empty
 * values are settled in one place.
 */
#include "signatures/summary_text.h"

namespace signatures {

std::string summaryLine(const SignatureSummary& summary) {
  std::string line(formatName(summary.format));
  line += " signature: ";
  if (summary.verified()) {
    line += "verified";
  } else {
    line += "failed (";
    line += checkName(summary.failedCheck);
    line += "): ";
    line += summary.reason;
  }
  // Captures `line` by reference, so the order of the calls below is the order in the text.
  auto part = [&line](std::string_view label, const std::string& value) {
    if (value.empty()) return;
    line += "; ";
    line += label;
    line += value;
  };
  part("signer ", summary.signerSubject);
  part("issuer ", summary.signerIssuer);
  std::string algorithms = summary.digestAlgorithm;
  // "sha256" and "ecdsa-with-SHA256" give "sha256, ecdsa-with-SHA256"; one alone gets no comma.
  if (!algorithms.empty() && !summary.signatureAlgorithm.empty()) algorithms += ", ";
  algorithms += summary.signatureAlgorithm;
  part("", algorithms);
  std::string attributes;
  for (const std::string& attribute : summary.signedAttributes) {
    if (!attributes.empty()) attributes += ", ";
    attributes += attribute;
  }
  part("signed attributes ", attributes);
  part("covers ", summary.covers);
  part("content sha256 ", summary.contentSha256);
  return line;
}

}  // namespace signatures
