#include "platform_texts.h"

#include "support/wine.h"

namespace connection {

// Winsock's text for WSAECONNREFUSED, as the system describes it: Wine's
// words are the POSIX ones.
std::string refusedCause() {
  if (testsupport::runningUnderWine()) return "connection refused";
  return "no connection could be made because the target machine actively refused it";
}

std::string silentPeerCause(const std::string& limit) { return "no TLS handshake within " + limit; }

// An IP address is never sent as the server name.
std::string serverNameSentForIp() { return "-"; }

}  // namespace connection
