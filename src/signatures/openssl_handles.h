// Owning handles of the OpenSSL objects that verification makes: each frees
// its object with the matching OpenSSL function when it goes out of scope.
#pragma once

#include <openssl/bio.h>
// Before cms.h, which declares its PEM functions only after pem.h.
#include <openssl/pem.h>
#include <openssl/cms.h>
#include <openssl/evp.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>

#include <memory>

namespace signatures {

/// Calls `free` on the pointer it is given: a deleter for std::unique_ptr
/// (of any library's objects).
template <auto free>
struct FreeWith {
  template <typename T>
  void operator()(T* object) const {
    free(object);
  }
};

/// Frees a stack of certificates and the certificates in it.
inline void freeCertificates(STACK_OF(X509) * certificates) { sk_X509_pop_free(certificates, X509_free); }
/// Frees a stack of certificates that are owned elsewhere, not them.
inline void freeCertificateStack(STACK_OF(X509) * certificates) { sk_X509_free(certificates); }

using Bio = std::unique_ptr<BIO, FreeWith<BIO_free_all>>;
using Cms = std::unique_ptr<CMS_ContentInfo, FreeWith<CMS_ContentInfo_free>>;
using Certificate = std::unique_ptr<X509, FreeWith<X509_free>>;
using Certificates = std::unique_ptr<STACK_OF(X509), FreeWith<freeCertificates>>;
using BorrowedCertificates = std::unique_ptr<STACK_OF(X509), FreeWith<freeCertificateStack>>;
using StoreContext = std::unique_ptr<X509_STORE_CTX, FreeWith<X509_STORE_CTX_free>>;
using DigestContext = std::unique_ptr<EVP_MD_CTX, FreeWith<EVP_MD_CTX_free>>;

}  // namespace signatures
