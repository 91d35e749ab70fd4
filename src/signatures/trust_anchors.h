// The certificate authorities that a signer's certificate must chain to.
//
// Built from a PEM file of one or more authorities (the harness's
// -signing-ca FILE), or from an OpenSSL store the caller fills (the
// platform's trust store: platform::addTrustedCertificates). A value that
// shares its store: copies are cheap, and verifications on several threads
// may use one at the same time.
#pragma once

#include <openssl/types.h>

#include <memory>
#include <string>
#include <string_view>

#include "common/result.h"

namespace signatures {

class TrustAnchors {
 public:
  /// The certificates of the PEM file at `path` (UTF-8), every one of them
  /// trusted. Fails when the file cannot be read or holds no certificate.
  static common::Result<TrustAnchors> fromPemFile(const std::string& path);
  /// The certificates of PEM text; `origin` names the text in the error.
  static common::Result<TrustAnchors> fromPem(std::string_view pem, const std::string& origin);
  /// Trusts what `store` holds or looks up, sharing it (its reference count
  /// is taken). REQUIRES: store != nullptr.
  static TrustAnchors fromStore(X509_STORE* store);

  /// The store that chains are verified against; owned by this value.
  X509_STORE* store() const { return store_.get(); }

 private:
  explicit TrustAnchors(std::shared_ptr<X509_STORE> store) : store_(std::move(store)) {}

  std::shared_ptr<X509_STORE> store_;
};

}  // namespace signatures
