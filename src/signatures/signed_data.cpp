/*
 * Checks each signer of a CMS structure against the content and reports the result as one summary
 * per signer. verifySigners first attaches the carried certificates to the signers, then for each
 * one fills in the descriptive fields, digests the content, checks the signature and checks the
 * certificate. Failures do not end the work on a signer: they go through noteFailure, which keeps
 * one of them. The helpers share the CMS signer object and the summary, and rely on verifySigners
 * calling them in this order.
 */
#include "signatures/signed_data.h"

#include <openssl/objects.h>

#include <algorithm>
#include <optional>

#include "signatures/openssl_handles.h"
#include "signatures/openssl_text.h"
#include "signatures/signer_certificate.h"

namespace signatures {
namespace {

// The object belongs to `algorithm` and is not freed here; its name is copied.
std::string algorithmName(const X509_ALGOR* algorithm) {
  if (algorithm == nullptr) return "";
  const ASN1_OBJECT* object = nullptr;
  X509_ALGOR_get0(&object, nullptr, nullptr, algorithm);
  return objectName(object);
}

std::vector<std::string> signedAttributeNames(CMS_SignerInfo* signer) {
  std::vector<std::string> names;
  // OpenSSL gives -1 for a signer without signed attributes, so the loop does not run and the list
  // is empty.
  const int count = CMS_signed_get_attr_count(signer);
  for (int i = 0; i < count; ++i) {
    names.push_back(attributeName(X509_ATTRIBUTE_get0_object(CMS_signed_get_attr(signer, i))));
  }
  // Sorting makes the list independent of the order in which the CMS stores the attributes.
  std::sort(names.begin(), names.end());
  return names;
}

/// One pass over `content` with the digest algorithm of `signer`; notes a
/// failure and gives nothing when there is none to make.
std::optional<ContentDigests> digestFor(CMS_SignerInfo* signer, const SignedContent& content,
                                        SignatureSummary& summary) {
  // Reads the algorithm again as an object, because the summary holds only its name. That name
  // must already be set, as the failure text below uses it.
  X509_ALGOR* digestAlgorithm = nullptr;
  CMS_SignerInfo_get0_algs(signer, nullptr, nullptr, &digestAlgorithm, nullptr);
  const ASN1_OBJECT* digestObject = nullptr;
  if (digestAlgorithm != nullptr) X509_ALGOR_get0(&digestObject, nullptr, nullptr, digestAlgorithm);
  const EVP_MD* digest = digestObject != nullptr ? EVP_get_digestbyobj(digestObject) : nullptr;
  if (digest == nullptr) {
    noteFailure(summary, Check::kDecoding, "the digest algorithm " + summary.digestAlgorithm + " is not known");
    return std::nullopt;
  }
  common::Result<ContentDigests> digests = digestContent(content, digest);
  if (!digests.ok()) {
    noteFailure(summary, Check::kContent, digests.message());
    return std::nullopt;
  }
  // Stored before any check of the signature, so a summary that fails later still identifies the
  // content.
  summary.contentSha256 = digests.value().summarySha256;
  return std::move(digests).value();
}

/// Checks the signature value of `signer` (whose key is its certificate's)
/// and the content's digest in `digests`, noting what fails.
void checkSignature(CMS_SignerInfo* signer, const ContentDigests& digests, SignatureSummary& summary) {
  // The count is -1 without signed attributes, and that decides what the signature value covers.
  // With them, it covers the attributes, and the messageDigest attribute ties these to the
  // content. Without them, it covers the content directly.
  const bool hasSignedAttributes = CMS_signed_get_attr_count(signer) >= 0;
  if (hasSignedAttributes && CMS_SignerInfo_verify(signer) != 1) {
    // Clears the queue; an error left there could turn up as the reason of an unrelated later
    // failure.
    takeOpenSslError("");
    noteFailure(summary, Check::kSignatureValue,
                "the signature value does not verify with the key of the signer's certificate");
    // Without a valid signature over the attributes, their message digest proves nothing, so
    // comparing it with the content would be pointless.
    return;
  }
  // Compares the messageDigest attribute with the computed digest or, without signed attributes,
  // verifies the signature value itself. The same failure therefore means changed content in the
  // first case and a bad signature value in the second.
  if (CMS_SignerInfo_verify_content(signer, digests.chain.get()) != 1) {
    takeOpenSslError("");
    if (hasSignedAttributes) {
      noteFailure(summary, Check::kContent, "the content changed after signing: its digest is not the one signed");
    } else {
      noteFailure(summary, Check::kSignatureValue,
                  "the signature value does not verify over the content (no signed attributes)");
    }
  }
}

}  // namespace

std::string attributeName(const ASN1_OBJECT* kind) {
  // These kinds get fixed short names, independent of how OpenSSL words them. A null `kind` has no
  // NID and ends as "".
  switch (OBJ_obj2nid(kind)) {
    case NID_pkcs9_contentType: return "contentType";
    case NID_pkcs9_messageDigest: return "messageDigest";
    case NID_pkcs9_signingTime: return "signingTime";
    case NID_id_smime_aa_signingCertificate: return "signingCertificate";
    case NID_id_smime_aa_signingCertificateV2: return "signingCertificateV2";
    case NID_SMIMECapabilities: return "smimeCapabilities";
    case NID_id_smime_aa_ets_sigPolicyId: return "signaturePolicyIdentifier";
    default: break;
  }
  // Kinds OpenSSL has no name for.
  std::string name = objectName(kind);
  // objectName gives the dotted number for a kind that OpenSSL cannot name, so the number is
  // compared as text.
  if (name == "1.2.840.113549.1.9.52") return "cmsAlgorithmProtection";
  return name;
}

std::vector<SignatureSummary> verifySigners(CMS_ContentInfo* cms, const SignedContent& content,
                                            const SignatureSummary& base, const TrustAnchors& anchors) {
  STACK_OF(CMS_SignerInfo)* signers = CMS_get0_SignerInfos(cms);
  if (signers == nullptr || sk_CMS_SignerInfo_num(signers) == 0) {
    SignatureSummary summary = base;
    noteFailure(summary, Check::kDecoding, "the signed data has no signer");
    return {summary};
  }
  // Each signer's certificate is looked up among those the signature carries.
  CMS_set1_signers_certs(cms, nullptr, 0);
  // A signer without a matching certificate is no error at this point: its `certificate` stays
  // null and the loop reports it. Only the queue needs emptying.
  takeOpenSslError("");
  // CMS_get1_certs hands over a new stack with its own references, so both the stack and the
  // certificates are freed. It may be null when the CMS carries none.
  const Certificates carried(CMS_get1_certs(cms));

  std::vector<SignatureSummary> summaries;
  for (int i = 0; i < sk_CMS_SignerInfo_num(signers); ++i) {
    CMS_SignerInfo* signer = sk_CMS_SignerInfo_value(signers, i);
    // A fresh copy for each signer keeps one signer's failures out of the next one's summary.
    SignatureSummary summary = base;
    X509* certificate = nullptr;
    X509_ALGOR* digestAlgorithm = nullptr;
    X509_ALGOR* signatureAlgorithm = nullptr;
    // These pointers belong to `signer` and must not be freed. The certificate is set only because
    // of the matching done before the loop.
    CMS_SignerInfo_get0_algs(signer, nullptr, &certificate, &digestAlgorithm, &signatureAlgorithm);
    summary.digestAlgorithm = algorithmName(digestAlgorithm);
    summary.signatureAlgorithm = algorithmName(signatureAlgorithm);
    summary.signedAttributes = signedAttributeNames(signer);
    // This reads the whole content once per signer, as each may use another digest algorithm.
    const std::optional<ContentDigests> digests = digestFor(signer, content, summary);
    if (certificate == nullptr) {
      noteFailure(summary, Check::kCertificate, "the signature carries no certificate of its signer");
    } else {
      describeSigner(certificate, summary);
      // Missing digests need no note here, since digestFor has already recorded why.
      if (digests) checkSignature(signer, *digests, summary);
      // Runs even after a failed signature check; noteFailure picks the failure to report.
      const CheckOutcome checked = checkSignerCertificate(certificate, carried.get(), anchors);
      if (checked.check != Check::kNone) noteFailure(summary, checked.check, checked.reason);
    }
    summaries.push_back(std::move(summary));
  }
  return summaries;
}

}  // namespace signatures
