// A signature summary as a JSON object, the form golden files hold in place
// of the signature's text.
#pragma once

#include "json/value.h"
#include "signatures/summary.h"

namespace signatures {

/// An object with every member, whatever is known (unknown texts are ""):
///   "format": "PDF" (formatName), "result": "verified" or "failed",
///   "failedCheck" and "reason" (only when failed), "signer", "issuer",
///   "digestAlgorithm", "signatureAlgorithm", "signedAttributes" (an array
///   of texts), "covers", "contentSha256".
json::Value summaryJson(const SignatureSummary& summary);

}  // namespace signatures
