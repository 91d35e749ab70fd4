#include "platform_texts.h"

namespace connection {

std::string refusedCause() { return "connection refused"; }

std::string silentPeerCause(const std::string& limit) { return "no TLS handshake within " + limit; }

// An IP address is never sent as the server name.
std::string serverNameSentForIp() { return "-"; }

}  // namespace connection
