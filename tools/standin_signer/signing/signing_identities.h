// The keys and certificates the stand-in signer signs with, from the folder
// that scripts/make-test-certs writes (--signing-dir DIR).
#pragma once

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <memory>
#include <string>

#include "common/result.h"

namespace standin::signing {

/// A certificate and its private key, parsed and as the PEM text they came in.
struct Identity {
  std::shared_ptr<X509> certificate;
  std::shared_ptr<EVP_PKEY> key;
  std::string certificatePem;
  std::string keyPem;
};

/// Who signs: the test CA's document signer, and the ones the broken kinds
/// of signature use instead.
struct SigningIdentities {
  Identity signer;       ///< signer.pem: the test CA's, digitalSignature and nonRepudiation.
  Identity expired;      ///< signer-expired.pem: the test CA's, expired in 2021.
  Identity otherSigner;  ///< other-signer.pem: another authority's (other-ca.pem).
};

/// Reads signer, signer-expired and other-signer (.pem and .key) from `dir`.
/// Fails, naming the file, when one cannot be read or parsed.
common::Result<SigningIdentities> loadSigningIdentities(const std::string& dir);

}  // namespace standin::signing
