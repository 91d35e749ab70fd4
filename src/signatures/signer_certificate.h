// The checks of a signer's certificate, the same for every kind of
// signature: it chains to the trust anchors, it is valid now, and it may
// sign documents.
#pragma once

#include <openssl/x509.h>

#include <string>

#include "signatures/summary.h"
#include "signatures/trust_anchors.h"

namespace signatures {

/// The first check that failed, or kNone.
struct CheckOutcome {
  Check check = Check::kNone;
  std::string reason;
};

/// Verifies `signer`: a chain to a certificate of `anchors` (every anchor is
/// trusted as it is, an intermediate one too), built with `carried` (the
/// certificates the signature carries; may be null), every certificate of it
/// valid at the current time (kValidity otherwise), and, when `signer` has
/// a key usage extension, digitalSignature or nonRepudiation in it
/// (kKeyUsage). Extended key usage is not restricted.
CheckOutcome checkSignerCertificate(X509* signer, STACK_OF(X509) * carried, const TrustAnchors& anchors);

/// Sets the summary's signer subject and issuer from `signer`.
void describeSigner(const X509* signer, SignatureSummary& summary);

}  // namespace signatures
