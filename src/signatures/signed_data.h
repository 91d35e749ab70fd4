// The verification of CMS signed data over a content, shared by CMS
// signatures and the signatures of PDF files: each signer's signature value,
// its content digest and its certificate.
#pragma once

#include <openssl/cms.h>

#include <vector>

#include "signatures/content_digest.h"
#include "signatures/summary.h"
#include "signatures/trust_anchors.h"

namespace signatures {

/// Verifies every signer of `cms` over `content` and gives a summary for
/// each, in order: `base` (its format, what it covers, a failure found
/// before) filled with the signer's certificate, algorithms, signed
/// attributes and the content digest, and with the checks that fail noted
/// (noteFailure). Signed data without signers gives one failed summary.
std::vector<SignatureSummary> verifySigners(CMS_ContentInfo* cms, const SignedContent& content,
                                            const SignatureSummary& base, const TrustAnchors& anchors);

/// The name of a signed attribute's kind: "contentType", "messageDigest",
/// "signingTime", "signingCertificate", "signingCertificateV2",
/// "smimeCapabilities", "signaturePolicyIdentifier",
/// "cmsAlgorithmProtection"; for others OpenSSL's name or the dotted number.
std::string attributeName(const ASN1_OBJECT* kind);

}  // namespace signatures
