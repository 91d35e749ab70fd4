// The texts that summaries and failure reasons show for OpenSSL's objects and
// errors.
#pragma once

#include <openssl/asn1.h>
#include <openssl/x509.h>

#include <string>
#include <string_view>

namespace signatures {

/// The reason of the most recent error in OpenSSL's queue of this thread
/// ("bad decrypt"), or `fallback` when the queue is empty; empties the queue.
std::string takeOpenSslError(std::string_view fallback);

/// `name` in the one-line form of RFC 2253 ("CN=testar test signer,O=testar").
std::string rfc2253(const X509_NAME* name);

/// An algorithm's or attribute's name as OpenSSL knows it ("sha256",
/// "sha256WithRSAEncryption", "ecdsa-with-SHA256"), or its dotted number.
std::string objectName(const ASN1_OBJECT* object);

/// `bytes` in lower-case hexadecimal.
std::string lowerHex(std::string_view bytes);

}  // namespace signatures
