// What the connection's errors and the stand-in's log say where the platform
// has its own words (the cause texts come from the platform's network layer).
#pragma once

#include <string>

namespace connection {

/// The cause of the failure to open a connection that the loopback refused.
std::string refusedCause();

/// The cause of the failure to open a connection to a peer that accepts TCP
/// and never answers the TLS handshake, within `limit` ("1 s").
std::string silentPeerCause(const std::string& limit);

/// The server name the stand-in saw for a connection to 127.0.0.1 ("-": none).
std::string serverNameSentForIp();

}  // namespace connection
