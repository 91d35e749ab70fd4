#include "signing/signing_identities.h"

#include <openssl/pem.h>

#include <climits>

#include "platform/files.h"

namespace standin::signing {
namespace {

/// The PEM object of `text` that `read` parses, or null.
template <typename T, typename Read>
std::shared_ptr<T> fromPem(const std::string& text, Read read, void (*free)(T*)) {
  if (text.size() > INT_MAX) return nullptr;
  BIO* in = BIO_new_mem_buf(text.data(), static_cast<int>(text.size()));
  if (in == nullptr) return nullptr;
  T* object = read(in, nullptr, nullptr, nullptr);
  BIO_free(in);
  return object != nullptr ? std::shared_ptr<T>(object, free) : nullptr;
}

common::Result<Identity> loadIdentity(const std::string& dir, const std::string& name) {
  Identity identity;
  const std::string certificatePath = dir + "/" + name + ".pem";
  const std::string keyPath = dir + "/" + name + ".key";
  common::Result<std::string> certificate = platform::readFile(certificatePath);
  if (!certificate.ok()) return common::Error{"cannot read " + certificatePath + ": " + certificate.message()};
  common::Result<std::string> key = platform::readFile(keyPath);
  if (!key.ok()) return common::Error{"cannot read " + keyPath + ": " + key.message()};
  identity.certificatePem = std::move(certificate).value();
  identity.keyPem = std::move(key).value();
  identity.certificate = fromPem<X509>(identity.certificatePem, PEM_read_bio_X509, X509_free);
  if (!identity.certificate) return common::Error{certificatePath + " holds no PEM certificate"};
  identity.key = fromPem<EVP_PKEY>(identity.keyPem, PEM_read_bio_PrivateKey, EVP_PKEY_free);
  if (!identity.key) return common::Error{keyPath + " holds no PEM private key"};
  return identity;
}

}  // namespace

common::Result<SigningIdentities> loadSigningIdentities(const std::string& dir) {
  SigningIdentities identities;
  struct Slot {
    const char* name;
    Identity& into;
  };
  for (Slot slot : {Slot{"signer", identities.signer}, Slot{"signer-expired", identities.expired},
                    Slot{"other-signer", identities.otherSigner}}) {
    common::Result<Identity> loaded = loadIdentity(dir, slot.name);
    if (!loaded.ok()) return loaded.error();
    slot.into = std::move(loaded).value();
  }
  return identities;
}

}  // namespace standin::signing
