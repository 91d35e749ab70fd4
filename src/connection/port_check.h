// Whether something already listens at the signer's address: a plain TCP
// connection attempt, bounded by a limit, that sends nothing (no TLS, no
// WebSocket). It answers "is the port taken?", not "is a signer there?":
// for that, probe() in signer_connection.h opens a whole connection.
#pragma once

#include <chrono>
#include <string>

namespace connection {

/// True when something accepts a TCP connection at the host and port of `url`
/// within `limit` (TCP only: no TLS, nothing sent). False when the address
/// does not parse, cannot be resolved or refuses.
bool acceptsTcpConnections(const std::string& url, std::chrono::seconds limit);

}  // namespace connection
