/*
 * Copies a signature summary field by field into a JSON object; only the verdict decides whether
 * two of the members exist.
 */
#include "signatures/summary_json.h"

#include <string>

namespace signatures {

json::Value summaryJson(const SignatureSummary& summary) {
  json::Object object;
  object["format"] = std::string(formatName(summary.format));
  object["result"] = summary.verified() ? "verified" : "failed";
  // A reader has to look at "result" before asking for these two, since a verified signature
  // leaves them out instead of writing "".
  if (!summary.verified()) {
    object["failedCheck"] = std::string(checkName(summary.failedCheck));
    object["reason"] = summary.reason;
  }
  object["signer"] = summary.signerSubject;
  object["issuer"] = summary.signerIssuer;
  object["digestAlgorithm"] = summary.digestAlgorithm;
  object["signatureAlgorithm"] = summary.signatureAlgorithm;
  // With no signed attributes this stays an empty array, so the member is still present.
  json::Array attributes;
  attributes.reserve(summary.signedAttributes.size());
  for (const std::string& attribute : summary.signedAttributes) attributes.emplace_back(attribute);
  object["signedAttributes"] = std::move(attributes);
  object["covers"] = summary.covers;
  object["contentSha256"] = summary.contentSha256;
  return json::Value(std::move(object));
}

}  // namespace signatures
