// What the signature tests share: the stand-in signer's signing identities
// and trust anchors made from scripts/make-test-certs's folder (once per test
// process), and small helpers for their checks.
#pragma once

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "signatures/summary.h"
#include "signatures/trust_anchors.h"
#include "signing/signing_identities.h"

namespace signatures_test {

/// The stand-in's signers (signer, signer-expired, other-signer).
const standin::signing::SigningIdentities& identities();

/// A file of the certificate folder ("ca.pem", "signer.key").
std::string certificateFile(const std::string& name);

/// The test CA alone, and the other authority alone.
signatures::TrustAnchors testAnchors();
signatures::TrustAnchors otherAnchors();

/// The SHA-256 of `bytes`, lower-case hex.
std::string sha256Hex(std::string_view bytes);

/// `bytes` in base64, in lines of 64 characters.
std::string base64Lines(std::string_view bytes);

/// The subject and issuer of the stand-in's signer, as summaries give them.
inline constexpr const char* kSignerSubject = "CN=testar test signer,O=testar";
inline constexpr const char* kSignerIssuer = "CN=testar test CA";

/// The one summary of `summaries` (a test failure when there are more or none).
signatures::SignatureSummary only(const std::vector<signatures::SignatureSummary>& summaries);

}  // namespace signatures_test

namespace signatures {
/// For test messages: the summary's one-line text.
void PrintTo(const SignatureSummary& summary, std::ostream* out);
}  // namespace signatures
