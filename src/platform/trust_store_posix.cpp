/*
 * Registers OpenSSL's default certificate locations with the caller's store and returns a failure
 * as text.
 */
#include "platform/trust_store.h"

#include <openssl/err.h>
#include <openssl/x509_vfy.h>

#include <string>

namespace platform {

common::Status addTrustedCertificates(X509_STORE* store) {
  if (X509_STORE_set_default_paths(store) == 1) return common::Status::Ok();
  char text[256];
  ERR_error_string_n(ERR_get_error(), text, sizeof text);
  // Errors still queued would otherwise be taken for the result of this thread's next OpenSSL
  // call.
  ERR_clear_error();
  return common::Error{std::string("loading the trusted certificate authorities: ") + text};
}

}  // namespace platform
