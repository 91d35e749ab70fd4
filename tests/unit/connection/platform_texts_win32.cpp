#include "platform_texts.h"

#include "support/wine.h"

namespace connection {

// WinHTTP does not tell a refusal from other failures to connect.
std::string refusedCause() { return "A connection with the server could not be established"; }

std::string silentPeerCause(const std::string& limit) {
  // testsupport::wine8::kConnectionReportedAfterTls
  if (testsupport::runningUnderWine()) return "no TCP connection within " + limit;
  return "no TLS handshake within " + limit;
}

std::string serverNameSentForIp() {
  // testsupport::wine8::kIpSentAsServerName
  if (testsupport::runningUnderWine()) return "127.0.0.1";
  return "-";
}

}  // namespace connection
