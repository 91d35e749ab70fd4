// WebSocket frames as the stand-in writes them by hand and reads them from
// the client (RFC 6455, section 5): how a reply is cut into messages and
// frames, a server frame's bytes, and the client frames in the bytes read.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "answers.h"

namespace standin {

/// `text` cut into `count` consecutive pieces of nearly equal size.
std::vector<std::string_view> split(std::string_view text, int count);

/// One message's frames as the script says: pieces of frameBytes bytes (the
/// last one shorter; one empty frame for an empty message), or `fragments`
/// pieces of nearly equal size.
std::vector<std::string_view> frames(std::string_view message, const Script& script);

/// The header of an unmasked server frame of `opcode` whose payload has
/// `size` bytes, FIN set when `final`.
std::string frameHeader(unsigned char opcode, std::size_t size, bool final = true);

/// A whole unmasked server frame (FIN set) of `opcode` holding `payload`.
std::string frame(unsigned char opcode, std::string_view payload);

/// One frame that a client sent, its payload unmasked.
struct ClientFrame {
  bool final = false;
  unsigned char opcode = 0;
  std::string payload;
};

/// Takes the first frame of `bytes` into `out`: the number of bytes it
/// spans, or 0 while `bytes` does not yet hold all of it.
std::size_t takeClientFrame(std::string_view bytes, ClientFrame& out);

}  // namespace standin
