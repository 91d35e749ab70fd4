#include "signing/cms_signing.h"

#include <openssl/cms.h>
#include <openssl/err.h>
#include <openssl/x509.h>

#include <climits>
#include <memory>

#include "signatures/openssl_handles.h"

namespace standin::signing {
namespace {

using signatures::Bio;
using signatures::Certificate;
using signatures::Cms;
using Time = std::unique_ptr<ASN1_TIME, signatures::FreeWith<ASN1_TIME_free>>;

common::Error failed(const std::string& what) {
  char reason[256] = "unknown error";
  if (unsigned long code = ERR_get_error(); code != 0) ERR_error_string_n(code, reason, sizeof reason);
  ERR_clear_error();
  return common::Error{what + ": " + reason};
}

/// A certificate that names `named`'s issuer and serial number, as a
/// signature does to find its signer's certificate, but holds `key`.
Certificate impostor(X509* named, EVP_PKEY* key) {
  Certificate certificate(X509_new());
  if (!certificate || X509_set_version(certificate.get(), 2) != 1 ||
      X509_set_serialNumber(certificate.get(), X509_get_serialNumber(named)) != 1 ||
      X509_set_issuer_name(certificate.get(), X509_get_issuer_name(named)) != 1 ||
      X509_set_subject_name(certificate.get(), X509_get_subject_name(named)) != 1 ||
      X509_gmtime_adj(X509_getm_notBefore(certificate.get()), 0) == nullptr ||
      X509_gmtime_adj(X509_getm_notAfter(certificate.get()), 86400) == nullptr ||
      X509_set_pubkey(certificate.get(), key) != 1 || X509_sign(certificate.get(), key, EVP_sha256()) == 0) {
    return nullptr;
  }
  return certificate;
}

}  // namespace

const Identity& signerFor(const SigningIdentities& identities, Breakage breakage) {
  if (breakage == Breakage::kExpired) return identities.expired;
  if (breakage == Breakage::kAuthority) return identities.otherSigner;
  return identities.signer;
}

std::string alteredCopy(std::string_view bytes) {
  if (bytes.empty()) return "x";
  std::string altered(bytes);
  altered[0] = static_cast<char>(altered[0] ^ 1);
  return altered;
}

common::Result<std::string> signCms(std::string_view content, const SigningIdentities& identities,
                                    const CmsOptions& options) {
  const bool alter = options.breakage == Breakage::kContent;
  const std::string altered = alter ? alteredCopy(content) : std::string();
  // A detached signature over changed bytes fails against the real ones.
  const std::string_view signedBytes = alter && options.detached ? std::string_view(altered) : content;
  if (signedBytes.size() > INT_MAX) return common::Error{"the content is too large to sign"};

  const Identity& identity = signerFor(identities, options.breakage);
  X509* certificate = identity.certificate.get();
  EVP_PKEY* key = identity.key.get();
  Certificate wrongKeyCertificate;
  if (options.breakage == Breakage::kKey) {
    key = identities.otherSigner.key.get();
    wrongKeyCertificate = impostor(certificate, key);
    if (!wrongKeyCertificate) return failed("making a certificate for the wrong key");
    certificate = wrongKeyCertificate.get();
  }
  unsigned int flags = CMS_BINARY | CMS_PARTIAL | CMS_NOSMIMECAP | CMS_CADES;
  if (options.detached) flags |= CMS_DETACHED;
  if (options.breakage == Breakage::kKey) flags |= CMS_NOCERTS;

  Cms cms(CMS_sign(nullptr, nullptr, nullptr, nullptr, flags));
  CMS_SignerInfo* signer = cms ? CMS_add1_signer(cms.get(), certificate, key, EVP_sha256(), flags) : nullptr;
  if (signer == nullptr) return failed("starting the CMS signature");
  Time signingTime(ASN1_TIME_set(nullptr, options.signingTime));
  if (!signingTime ||
      CMS_signed_add1_attr_by_NID(signer, NID_pkcs9_signingTime, signingTime->type, signingTime.get(), -1) != 1) {
    return failed("setting the signing time");
  }
  Bio data(BIO_new_mem_buf(signedBytes.data(), static_cast<int>(signedBytes.size())));
  if (!data || CMS_final(cms.get(), data.get(), nullptr, flags) != 1) return failed("signing");
  if (options.breakage == Breakage::kKey && CMS_add1_cert(cms.get(), identities.signer.certificate.get()) != 1) {
    return failed("adding the signer's certificate");
  }
  if (alter && !options.detached) {
    ASN1_OCTET_STRING** encapsulated = CMS_get0_content(cms.get());
    if (encapsulated == nullptr || *encapsulated == nullptr ||
        ASN1_OCTET_STRING_set(*encapsulated, reinterpret_cast<const unsigned char*>(altered.data()),
                              static_cast<int>(altered.size())) != 1) {
      return failed("changing the content");
    }
  }
  const int size = i2d_CMS_ContentInfo(cms.get(), nullptr);
  if (size <= 0) return failed("encoding the signature");
  std::string der(static_cast<std::size_t>(size), '\0');
  auto* out = reinterpret_cast<unsigned char*>(der.data());
  if (i2d_CMS_ContentInfo(cms.get(), &out) != size) return failed("encoding the signature");
  return der;
}

}  // namespace standin::signing
