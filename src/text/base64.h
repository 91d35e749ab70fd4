// Base64 decoding (RFC 4648, standard alphabet): of the signatures the signer
// returns, and of the values a golden diff looks into.
//
// Signatures are tens of megabytes, so decoding is a single pass into an
// output buffer sized once, up front.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/byte_sink.h"
#include "common/result.h"

namespace text {

/// Decodes `text` in the standard alphabet with "=" padding.
///
/// Carriage returns and line feeds are skipped wherever they stand, so a text
/// of line breaks only decodes to empty. Fails with "illegal base64 data at
/// input byte N" (N the position in `text`) on:
///   - any other byte outside the alphabet, a space included (N: that byte);
///   - a pad in the first or second place of a group (N: that pad);
///   - a last group of one, two or three characters not completed to four by
///     pads (N: the byte standing where a pad is missing, or the text's
///     length when the text ends there);
///   - anything but line breaks after the final padding (N: that byte).
/// The spare low bits of the last group are not checked.
common::Result<std::string> decodeBase64(std::string_view text);

/// What decodeBase64To did.
struct Base64Outcome {
  std::uint64_t bytes = 0;                   ///< Bytes decoded and written, when both succeeded.
  std::optional<common::Error> decodeError;  ///< The text is not base64 (as decodeBase64 says).
  std::optional<common::Error> writeError;   ///< The sink failed; decoding stopped there.
};

/// Decodes `text` as decodeBase64 does, handing the bytes to `sink` in writes
/// of at most `chunkSize` bytes as they come, so that no copy of the whole
/// decoded content is ever held. On a decoding error, what was written
/// before it is not the whole.
Base64Outcome decodeBase64To(std::string_view text, common::ByteSink& sink, std::size_t chunkSize = 1 << 20);

}  // namespace text
