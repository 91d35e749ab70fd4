/*
 * Judges whether a signer's certificate can be accepted, and words the reason when it cannot.
 * checkSignerCertificate lets OpenSSL build and verify the chain, then looks at the key usage of
 * the signer's own certificate. When the chain fails, chainFailure reads the verification context
 * to tell dates out of range from the other causes. describeSigner is independent of these checks
 * and also serves for certificates that fail them.
 */
#include "signatures/signer_certificate.h"

#include <openssl/x509_vfy.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <ctime>

#include "signatures/openssl_handles.h"
#include "signatures/openssl_text.h"

namespace signatures {
namespace {

/// The date of `time` as "2021-01-01", or "" when it cannot be read.
std::string dateOf(const ASN1_TIME* time) {
  std::tm parts{};
  // The null test matters: ASN1_TIME_to_tm takes null as a request for the current time, which
  // would then pass for the certificate's date.
  if (time == nullptr || ASN1_TIME_to_tm(time, &parts) != 1) return "";
  char text[40];
  // tm_year counts from 1900 and tm_mon from 0, so 121, 0 and 1 give "2021-01-01".
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday);
  return text;
}

/// Who `depth` is in the chain: the signer's certificate, or the one above it.
std::string whose(int depth, X509* certificate) {
  if (depth == 0) return "the signer's certificate";
  return "the certificate " + rfc2253(X509_get_subject_name(certificate)) + " above the signer's";
}

// The certificate belongs to the context, so this must run before the context is freed; the
// outcome holds copies of the texts.
CheckOutcome chainFailure(X509_STORE_CTX* context) {
  const int error = X509_STORE_CTX_get_error(context);
  const int depth = X509_STORE_CTX_get_error_depth(context);
  X509* certificate = X509_STORE_CTX_get_current_cert(context);
  // OpenSSL may have no current certificate for an error. The date texts need one, so without it
  // the general message below is used.
  if (error == X509_V_ERR_CERT_HAS_EXPIRED && certificate != nullptr) {
    return {Check::kValidity, whose(depth, certificate) + " expired on " + dateOf(X509_get0_notAfter(certificate))};
  }
  if (error == X509_V_ERR_CERT_NOT_YET_VALID && certificate != nullptr) {
    return {Check::kValidity,
            whose(depth, certificate) + " is valid only from " + dateOf(X509_get0_notBefore(certificate))};
  }
  return {Check::kCertificate, std::string("the signer's certificate does not chain to a trusted authority: ") +
                                   X509_verify_cert_error_string(error)};
}

}  // namespace

CheckOutcome checkSignerCertificate(X509* signer, STACK_OF(X509) * carried, const TrustAnchors& anchors) {
  StoreContext context(X509_STORE_CTX_new());
  // `carried` only offers certificates for building the chain, while trust comes from the anchors'
  // store. The context does not take over these objects, so they must live until the verification
  // is done.
  if (!context || X509_STORE_CTX_init(context.get(), anchors.store(), signer, carried) != 1) {
    return {Check::kCertificate, "cannot verify the signer's certificate: " + takeOpenSslError("out of memory")};
  }
  // Lets the chain end at any certificate in the store. Without the flag, OpenSSL would go on to a
  // self-signed root and reject an intermediate anchor whose root is absent.
  X509_STORE_CTX_set_flags(context.get(), X509_V_FLAG_PARTIAL_CHAIN);
  if (X509_verify_cert(context.get()) != 1) {
    CheckOutcome failure = chainFailure(context.get());
    takeOpenSslError("");
    return failure;
  }
  const std::uint32_t usage = X509_get_key_usage(signer);
  // UINT32_MAX is OpenSSL's answer for a certificate without the extension, which restricts
  // nothing. Otherwise one of the two bits is enough: digitalSignature with keyEncipherment
  // passes, keyEncipherment alone does not.
  if (usage != UINT32_MAX && (usage & (KU_DIGITAL_SIGNATURE | KU_NON_REPUDIATION)) == 0) {
    return {Check::kKeyUsage, "the signer's certificate's key usage allows neither digitalSignature nor nonRepudiation"};
  }
  return {};
}

void describeSigner(const X509* signer, SignatureSummary& summary) {
  summary.signerSubject = rfc2253(X509_get_subject_name(signer));
  summary.signerIssuer = rfc2253(X509_get_issuer_name(signer));
}

}  // namespace signatures
