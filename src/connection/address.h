// The signer's address: a wss:// URL split into host, port and request target.
//
// Only "wss" is accepted (the signer is reached over TLS); an IPv6 literal
// comes in brackets, a missing port is 443, a missing path "/", a fragment
// is dropped. Every refusal is an error whose text names the address and
// the fault, ready for the user.
#pragma once

#include <string>

#include "common/result.h"

namespace connection {

/// Host, port and path of a signer address.
struct Address {
  std::string host;  ///< Name or IP literal (IPv6 without brackets).
  std::string port;  ///< Decimal port text.
  std::string path;  ///< Request target, at least "/".
};

/// Parses a wss:// address; the error text describes the fault and names the address.
common::Result<Address> parseAddress(const std::string& url);

}  // namespace connection
