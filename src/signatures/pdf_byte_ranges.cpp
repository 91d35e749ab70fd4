/*
 * Decides which bytes of a PDF a signature covers, by plain arithmetic on offsets and without
 * parsing the PDF. readByteRanges first rejects numbers that cannot be used, then cuts the signed
 * pieces out of the file and compares the gap between them with the decoded signature string. A
 * mismatch there is reported apart from unusable ranges, so a caller can still digest the pieces.
 * revisionStart is independent of this and searches backwards for an end-of-file marker.
 */
#include "signatures/pdf_byte_ranges.h"

namespace signatures {
namespace {

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

/// Whether `gap` is "<" + the hex digits of `contents` + ">" (a last odd
/// digit stands for its high half, as PDF reads it).
bool isHexStringOf(std::string_view gap, std::string_view contents) {
  if (gap.size() < 2 || gap.front() != '<' || gap.back() != '>') return false;
  const std::string_view digits = gap.substr(1, gap.size() - 2);
  // Rounds up for an odd digit count: 5 digits must match 3 bytes.
  if ((digits.size() + 1) / 2 != contents.size()) return false;
  for (std::size_t i = 0; i < digits.size(); i += 2) {
    const int high = hexDigit(digits[i]);
    // A missing last digit counts as 0, so "<ABC>" matches the bytes AB C0.
    const int low = i + 1 < digits.size() ? hexDigit(digits[i + 1]) : 0;
    if (high < 0 || low < 0) return false;
    if (static_cast<unsigned char>(contents[i / 2]) != high * 16 + low) return false;
  }
  return true;
}

}  // namespace

ByteRanges readByteRanges(std::string_view file, const std::vector<std::int64_t>& byteRange,
                          std::string_view contents) {
  ByteRanges ranges;
  if (byteRange.size() != 4) {
    ranges.unusable = "the /ByteRange holds " + std::to_string(byteRange.size()) + " numbers, not two ranges";
    return ranges;
  }
  // Bounding each number by the file size first makes the casts below lossless and the later
  // subtraction free of wrap-around.
  for (std::int64_t n : byteRange) {
    if (n < 0 || static_cast<std::uint64_t>(n) > file.size()) {
      ranges.unusable = "the /ByteRange reaches past the end of the file";
      return ranges;
    }
  }
  const auto firstStart = static_cast<std::size_t>(byteRange[0]);
  const auto firstSize = static_cast<std::size_t>(byteRange[1]);
  const auto secondStart = static_cast<std::size_t>(byteRange[2]);
  const auto secondSize = static_cast<std::size_t>(byteRange[3]);
  if (firstStart != 0) {
    ranges.unusable = "the signed ranges do not start at the beginning of the file";
    return ranges;
  }
  // Subtracts instead of adding, so no sum can overflow. Equal `secondStart` and `firstSize` pass
  // here; the empty gap then fails in isHexStringOf, which needs both brackets.
  if (secondStart < firstSize || secondSize > file.size() - secondStart) {
    ranges.unusable = "the /ByteRange's ranges overlap or reach past the end of the file";
    return ranges;
  }
  // For the numbers 0 400 600 400 in a file of 1000 bytes, the pieces are bytes 0 to 399 and 600
  // to 999, the gap starts at 400 and `signedEnd` is 1000. The pieces are views, so `file` must
  // outlive them.
  ranges.pieces = {file.substr(0, firstSize), file.substr(secondStart, secondSize)};
  ranges.gapStart = firstSize;
  ranges.signedEnd = secondStart + secondSize;
  if (!isHexStringOf(file.substr(firstSize, secondStart - firstSize), contents)) {
    ranges.notContents = "the bytes the ranges leave out (" + std::to_string(firstSize) + " to " +
                         std::to_string(secondStart) + ") are not exactly the signature's /Contents";
  }
  return ranges;
}

std::size_t revisionStart(std::string_view file, std::size_t at) {
  constexpr std::string_view kEnd = "%%EOF";
  const std::string_view before = file.substr(0, at);
  if (before.size() < kEnd.size()) return 0;
  // Backwards from `at`: the signature's own revision is short.
  for (std::size_t i = before.size() - kEnd.size() + 1; i-- > 0;) {
    if (before[i] != '%' || before.compare(i, kEnd.size(), kEnd) != 0) continue;
    std::size_t end = i + kEnd.size();
    if (end < file.size() && file[end] == '\r') ++end;
    if (end < file.size() && file[end] == '\n') ++end;
    return end;
  }
  return 0;
}

}  // namespace signatures
