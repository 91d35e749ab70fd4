// What a tester can do about a signer certificate that does not verify.
#pragma once

namespace connection {

/// Added to the fatal message of a certificate that did not verify: the usual
/// cause is a certificate authority the system does not trust yet.
inline constexpr const char* kUntrustedHint =
    " (if the signer's certificate authority is not in the system's trust store, name it with "
    "SSL_CERT_FILE=/path/to/ca.pem)";

}  // namespace connection
