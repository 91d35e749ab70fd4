/*
 * Settles whether a run needs certificate authorities and loads them from one of two places. The
 * per-test choice is asked of the messages first; when none verifies, neither place is read, so an
 * unreadable CA file does not stop such a run. A configured PEM file is used instead of the
 * platform's store, not in addition to it.
 */
#include "driver/signing_anchors.h"

#include <openssl/x509_vfy.h>

#include <algorithm>

#include "platform/trust_store.h"

namespace driver {

bool verifiesSignatures(const TestMessage& message, const config::RunSettings& settings) {
  return message.Verify.value_or(settings.verify);
}

common::Result<std::optional<signatures::TrustAnchors>> loadSigningAnchors(const std::vector<TestMessage>& messages,
                                                                           const config::RunSettings& settings) {
  const bool needed = std::any_of(messages.begin(), messages.end(),
                                  [&](const TestMessage& message) { return verifiesSignatures(message, settings); });
  // An empty optional is a success, so a caller checks ok() first and then whether there are
  // anchors.
  if (!needed) return std::optional<signatures::TrustAnchors>();
  if (!settings.signingCaFile.empty()) {
    common::Result<signatures::TrustAnchors> anchors = signatures::TrustAnchors::fromPemFile(settings.signingCaFile);
    if (!anchors.ok()) return common::Error{"Error reading signing authorities: " + anchors.message()};
    return std::optional<signatures::TrustAnchors>(std::move(anchors).value());
  }
  // X509_STORE is a plain C object: this function owns the reference and frees it on the failure
  // path and on the normal one.
  X509_STORE* store = X509_STORE_new();
  if (store == nullptr) return common::Error{"Error reading signing authorities: out of memory"};
  common::Status added = platform::addTrustedCertificates(store);
  if (!added.ok()) {
    X509_STORE_free(store);
    return common::Error{"Error reading signing authorities: " + added.message()};
  }
  std::optional<signatures::TrustAnchors> anchors = signatures::TrustAnchors::fromStore(store);
  X509_STORE_free(store);  // the anchors hold their own reference
  return anchors;
}

}  // namespace driver
