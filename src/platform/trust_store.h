// Where the certificate authorities that the signer connection trusts come
// from: the one part of certificate verification that the operating system
// decides. The verification itself (the chain, the host name or IP address)
// is OpenSSL's, the same on every platform.
#pragma once

#include <openssl/types.h>

#include "common/result.h"

namespace platform {

/// Adds the trusted certificate authorities to `store`:
/// - POSIX: OpenSSL's default locations, which SSL_CERT_FILE and
///   SSL_CERT_DIR replace when they are set;
/// - Windows: every certificate of the "ROOT" system store of the current
///   user and of the local machine (intermediate stores are not trust
///   anchors), plus the PEM certificates of the file named by SSL_CERT_FILE
///   when it is set (a file that cannot be read adds nothing, as on POSIX).
/// Fails only when the platform's store cannot be read at all.
common::Status addTrustedCertificates(X509_STORE* store);

}  // namespace platform
