// The client close frame, encoded by hand: two header bytes, the mask, then
// the status code masked with it.
#include "connection/close_frame.h"

#include <openssl/rand.h>

namespace connection {

std::array<unsigned char, 8> normalCloseFrame() {
  std::array<unsigned char, 8> frame{0x88, 0x82, 0, 0, 0, 0, 0x03, 0xE8};
  if (RAND_bytes(frame.data() + 2, 4) != 1) frame[2] = 0x5a;
  frame[6] ^= frame[2];
  frame[7] ^= frame[3];
  return frame;
}

}  // namespace connection
