/*
 * Fills a new OpenSSL store from PEM text, or shares a store the caller has, and wraps it in a
 * value. The file variant only reads the text and hands it on. A failure on the way returns an
 * error, and the partly filled store is freed with its handle.
 */
#include "signatures/trust_anchors.h"

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/x509_vfy.h>

#include <climits>

#include "platform/files.h"
#include "signatures/openssl_handles.h"
#include "signatures/openssl_text.h"

namespace signatures {
namespace {

// Takes over one reference of `store`, given back when the last copy goes.
std::shared_ptr<X509_STORE> shared(X509_STORE* store) {
  return std::shared_ptr<X509_STORE>(store, X509_STORE_free);
}

}  // namespace

common::Result<TrustAnchors> TrustAnchors::fromPemFile(const std::string& path) {
  common::Result<std::string> text = platform::readFile(path);
  if (!text.ok()) return common::Error{"Cannot read the signing authorities " + path + ": " + text.message()};
  return fromPem(text.value(), path);
}

common::Result<TrustAnchors> TrustAnchors::fromPem(std::string_view pem, const std::string& origin) {
  // BIO_new_mem_buf takes an int, and a negative length makes it look for a terminating zero,
  // which a string_view need not have.
  if (pem.size() > INT_MAX) return common::Error{"The signing authorities " + origin + " are too large"};
  std::shared_ptr<X509_STORE> store = shared(X509_STORE_new());
  Bio in(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
  if (!store || !in) return common::Error{"Out of memory reading the signing authorities " + origin};
  int added = 0;
  while (Certificate certificate{PEM_read_bio_X509(in.get(), nullptr, nullptr, nullptr)}) {
    if (X509_STORE_add_cert(store.get(), certificate.get()) != 1) {
      return common::Error{"Cannot trust a certificate of " + origin + ": " + takeOpenSslError("failed")};
    }
    ++added;
  }
  // The loop ends at the end of the text, which OpenSSL reports as "no start line".
  const unsigned long end = ERR_peek_last_error();
  // Another reason means a damaged block stopped the loop, so the whole text is refused rather
  // than trusting just the authorities before it.
  if (end != 0 && ERR_GET_REASON(end) != PEM_R_NO_START_LINE) {
    return common::Error{"A certificate of " + origin + " cannot be read: " + takeOpenSslError("failed")};
  }
  takeOpenSslError("");
  if (added == 0) return common::Error{"The signing authorities " + origin + " hold no PEM certificate"};
  return TrustAnchors(std::move(store));
}

TrustAnchors TrustAnchors::fromStore(X509_STORE* store) {
  // Must come before shared(), whose deleter would otherwise give back the caller's own reference.
  X509_STORE_up_ref(store);
  return TrustAnchors(shared(store));
}

}  // namespace signatures
