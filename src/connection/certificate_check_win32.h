// The harness's own check of the signer's certificate on Windows, made after
// the TLS handshake and before anything is sent: the chain to a trusted root
// (the Windows certificate store, plus the certificates of the file named by
// SSL_CERT_FILE), the SSL policy for a server, and the address's IP or host
// name against the certificate's alternative names.
#pragma once

#include <windows.h>
#include <wincrypt.h>

#include <optional>
#include <string>

namespace connection {

/// The certificates of the PEM file named by SSL_CERT_FILE, each trusted as
/// a root, in a memory store owned by the caller (CertCloseStore). Null when
/// the variable is unset or the file holds no certificate that can be read.
HCERTSTORE loadExtraRoots();

/// Nothing when `certificate` (with the chain the server sent in its store)
/// verifies for `host` (a host name or an IP literal) against the Windows
/// store and `extraRoots` (may be null). Otherwise the reason, in the words
/// OpenSSL uses where there are such: "self-signed certificate", "unable to
/// get local issuer certificate", "hostname mismatch", "IP address mismatch",
/// "certificate has expired", and so on.
std::optional<std::string> verifyServerCertificate(PCCERT_CONTEXT certificate, const std::string& host,
                                                   HCERTSTORE extraRoots);

}  // namespace connection
