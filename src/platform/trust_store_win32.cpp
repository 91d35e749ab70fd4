#include "platform/trust_store.h"

#include <windows.h>
#include <wincrypt.h>
// wincrypt.h names some of its types as OpenSSL names its own; OpenSSL's
// headers undo that only when they come first, which trust_store.h did.
#undef X509_NAME
#undef X509_EXTENSIONS
#undef PKCS7_ISSUER_AND_SERIAL
#undef PKCS7_SIGNER_INFO
#undef OCSP_REQUEST
#undef OCSP_RESPONSE

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>

#include <climits>
#include <cstdlib>
#include <string>

#include "platform/files.h"
#include "platform/wide_text_win32.h"

namespace platform {
namespace {

/// Adds every certificate of the "ROOT" system store at `location`; false
/// when that store cannot be opened.
bool addSystemRoots(X509_STORE* store, DWORD location) {
  HCERTSTORE roots = ::CertOpenStore(CERT_STORE_PROV_SYSTEM_W, 0, 0,
                                     location | CERT_STORE_OPEN_EXISTING_FLAG | CERT_STORE_READONLY_FLAG,
                                     L"ROOT");
  if (roots == nullptr) return false;
  for (PCCERT_CONTEXT certificate = ::CertEnumCertificatesInStore(roots, nullptr); certificate != nullptr;
       certificate = ::CertEnumCertificatesInStore(roots, certificate)) {
    const unsigned char* der = certificate->pbCertEncoded;
    X509* x509 = d2i_X509(nullptr, &der, static_cast<long>(certificate->cbCertEncoded));
    if (x509 == nullptr) continue;  // a certificate OpenSSL cannot read is not trusted
    (void)X509_STORE_add_cert(store, x509);  // a duplicate of one already added is no error
    X509_free(x509);
  }
  ::CertCloseStore(roots, 0);
  return true;
}

/// Adds the certificates (and revocation lists) of the PEM file named by
/// SSL_CERT_FILE, when it is set and can be read.
void addCertificateFile(X509_STORE* store) {
  const wchar_t* name = ::_wgetenv(L"SSL_CERT_FILE");
  if (name == nullptr || *name == L'\0') return;
  common::Result<std::string> pem = readFile(narrow(name));
  if (!pem.ok() || pem.value().size() > static_cast<std::size_t>(INT_MAX)) return;
  BIO* bio = BIO_new_mem_buf(pem.value().data(), static_cast<int>(pem.value().size()));
  if (bio == nullptr) return;
  STACK_OF(X509_INFO)* items = PEM_X509_INFO_read_bio(bio, nullptr, nullptr, nullptr);
  BIO_free(bio);
  if (items == nullptr) return;
  for (int i = 0; i < sk_X509_INFO_num(items); ++i) {
    X509_INFO* item = sk_X509_INFO_value(items, i);
    if (item->x509 != nullptr) (void)X509_STORE_add_cert(store, item->x509);
    if (item->crl != nullptr) (void)X509_STORE_add_crl(store, item->crl);
  }
  sk_X509_INFO_pop_free(items, X509_INFO_free);
}

}  // namespace

common::Status addTrustedCertificates(X509_STORE* store) {
  const bool user = addSystemRoots(store, CERT_SYSTEM_STORE_CURRENT_USER);
  const bool machine = addSystemRoots(store, CERT_SYSTEM_STORE_LOCAL_MACHINE);
  addCertificateFile(store);
  ERR_clear_error();
  if (!user && !machine) {
    return common::Error{"loading the trusted certificate authorities: cannot open the Windows ROOT store: " +
                         systemErrorText(::GetLastError())};
  }
  return common::Status::Ok();
}

}  // namespace platform
