/*
 * Checks SHA-256 digests, and the Content-Security-Policy sources made from them, against a table
 * of known values. A row's bytes go through `sha256`, whose 32 bytes `hex` turns into text for the
 * comparison, and, where the row has a source, through `cspHashSource`, which gives the same
 * digest in base64.
 */
#include "report/content_hash.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace report {
namespace {

std::string hex(const std::array<std::uint8_t, 32>& digest) {
  std::string out;
  // Room for two digits and the terminator; "%02x" keeps a leading zero, so 32 bytes give 64
  // digits.
  char pair[3];
  for (std::uint8_t byte : digest) {
    std::snprintf(pair, sizeof pair, "%02x", byte);
    out += pair;
  }
  return out;
}

struct HashCase {
  const char* name;
  std::string bytes;
  const char* digest;  // hex
  const char* source;  // CSP source expression
};

// Padding adds at least 9 bytes, a marker and the 8-byte length: 55 + 9 = 64 fills one block, 56
// spills into a second, 119 + 9 = 128 fills two and 120 needs a third.
TEST(ContentHash, IsSha256AcrossTheBlockBoundaries) {
  // Lengths around 55, 56 and 64 bytes decide whether the length needs a block of its own.
  const std::vector<HashCase> table = {
      {"empty", "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855",
       "'sha256-47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU='"},
      {"abc", "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad",
       "'sha256-ungWv48Bz+pBQUDeXa4iI7ADYaOWF3qctBD/YfIAFa0='"},
      {"55 bytes", std::string(55, 'a'), "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318",
       "'sha256-n0OQ+NMMLdkuyfCVtl4rmumwqSWlJY4kHJ8ekQ9zQxg='"},
      {"56 bytes", std::string(56, 'a'), "b35439a4ac6f0948b6d6f9e3c6af0f5f590ce20f1bde7090ef7970686ec6738a",
       "'sha256-s1Q5pKxvCUi21vnjxq8PX1kM4g8b3nCQ73lwaG7Gc4o='"},
      {"63 bytes", std::string(63, 'a'), "7d3e74a05d7db15bce4ad9ec0658ea98e3f06eeecf16b4c6fff2da457ddc2f34",
       "'sha256-fT50oF19sVvOStnsBljqmOPwbu7PFrTG//LaRX3cLzQ='"},
      {"64 bytes", std::string(64, 'a'), "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb",
       "'sha256-/+BU/nrgy23GXDr5th1SCfQ5hR20PQulmXM33xVGaOs='"},
      {"119 bytes", std::string(119, 'a'), "31eba51c313a5c08226adf18d4a359cfdfd8d2e816b13f4af952f7ea6584dcfb",
       "'sha256-MeulHDE6XAgiat8Y1KNZz9/Y0ugWsT9K+VL36mWE3Ps='"},
      {"120 bytes", std::string(120, 'a'), "2f3d335432c70b580af0e8e1b3674a7c020d683aa5f73aaaedfdc55af904c21c",
       "'sha256-Lz0zVDLHC1gK8Ojhs2dKfAINaDql9zqq7f3FWvkEwhw='"},
      {"a million bytes", std::string(1000000, 'a'),
       "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0", nullptr},
  };
  for (const HashCase& row : table) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(hex(sha256(row.bytes)), row.digest);
    // The row of a million bytes has no source and checks the digest alone.
    if (row.source != nullptr) {
      EXPECT_EQ(cspHashSource(row.bytes), row.source);
    }
  }
}

}  // namespace
}  // namespace report
