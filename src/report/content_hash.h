// The hash by which a Content-Security-Policy names the inline style and
// script it allows: SHA-256 (FIPS 180-4), written as CSP source expressions.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace report {

/// The SHA-256 digest of `bytes`.
std::array<std::uint8_t, 32> sha256(std::string_view bytes);

/// "'sha256-" + the digest of `bytes` in base64 (RFC 4648, padded) + "'",
/// the source expression that lets a browser run exactly that inline text.
std::string cspHashSource(std::string_view bytes);

}  // namespace report
