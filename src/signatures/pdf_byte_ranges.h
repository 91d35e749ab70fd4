// The byte ranges of a PDF signature checked against the file's bytes: what
// they sign, whether the part they leave out is exactly the signature's
// /Contents, and where the revision that holds the signature starts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace signatures {

/// A /ByteRange read against the file.
struct ByteRanges {
  /// The signed bytes, in place in the file; empty when the ranges do not
  /// lie in the file (then `unusable` says why).
  std::vector<std::string_view> pieces;
  std::size_t gapStart = 0;   ///< Where the part left out starts (the "<" of /Contents).
  std::size_t signedEnd = 0;  ///< Where the last range ends.
  /// Why the ranges cannot be used at all (not two ranges from 0, past the
  /// end of the file); nothing when they can.
  std::optional<std::string> unusable;
  /// Why the part left out is not exactly /Contents; nothing when it is.
  std::optional<std::string> notContents;
};

/// Reads `byteRange` (the /ByteRange numbers) against `file`: two ranges,
/// the first from offset 0, the second after the first, both within the
/// file; the gap between them must be `contents` as a hex string: "<", its
/// hexadecimal digits and nothing else, ">".
ByteRanges readByteRanges(std::string_view file, const std::vector<std::int64_t>& byteRange,
                          std::string_view contents);

/// Where the revision that holds offset `at` begins: just after the last
/// "%%EOF" before `at` and the end of line that follows it (CR LF, LF or
/// CR); 0 when there is none (the first revision).
std::size_t revisionStart(std::string_view file, std::size_t at);

}  // namespace signatures
