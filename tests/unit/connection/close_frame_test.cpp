// The close frame that close() writes by hand.
#include "connection/close_frame.h"

#include <array>
#include <set>

#include <gtest/gtest.h>

namespace connection {
namespace {

TEST(NormalCloseFrameTest, IsAFinalMaskedCloseFrameWhosePayloadIsStatus1000) {
  const std::array<unsigned char, 8> frame = normalCloseFrame();
  EXPECT_EQ(frame[0], 0x88);  // FIN, close
  EXPECT_EQ(frame[1], 0x82);  // masked, two payload bytes
  // Unmasked with the frame's own mask, the payload is 1000, most significant byte first.
  EXPECT_EQ(frame[6] ^ frame[2], 0x03);
  EXPECT_EQ(frame[7] ^ frame[3], 0xE8);
}

TEST(NormalCloseFrameTest, EveryFrameHasAMaskOfItsOwn) {
  std::set<std::array<unsigned char, 4>> masks;
  for (int i = 0; i < 8; ++i) {
    const std::array<unsigned char, 8> frame = normalCloseFrame();
    masks.insert({frame[2], frame[3], frame[4], frame[5]});
  }
  EXPECT_EQ(masks.size(), 8u);
}

}  // namespace
}  // namespace connection
