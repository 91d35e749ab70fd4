// The close frame that close() writes straight to the TLS stream, bypassing
// the WebSocket stream so that nothing waits for the signer's reply: status
// 1000 (normal closure), no reason, masked as every client frame must be.
#pragma once

#include <array>

namespace connection {

/// The bytes of one client close frame with status 1000: FIN and the close
/// opcode, a masked two-byte payload, a fresh random mask (a fixed one should
/// randomness fail), the status masked with it.
std::array<unsigned char, 8> normalCloseFrame();

}  // namespace connection
