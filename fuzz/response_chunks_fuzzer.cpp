// Response reading over a stream cut into pieces. However the bytes are cut
// (empty pieces included), the result is the one of reading them in one
// piece: the same value, or the same failure. A successful read takes no
// piece beyond the one that completes the value; a top-level number fails at
// its first character.
//
// Input layout: byte 0 holds the count of piece-size bytes that follow (low
// three bits); then the piece sizes (cycled; 0 is an empty piece); the rest
// is the stream. (Streams long enough for the reader to drop consumed bytes,
// 64 KiB, slow the search too much; the unit tests cover that path.)
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "chunk_source.h"
#include "fuzz_check.h"
#include "json/reader.h"
#include "json/writer.h"

namespace {

/// The result as text, for a failure report.
std::string describe(const common::Result<json::MaybeObject>& result) {
  if (!result.ok()) return "error " + std::to_string(static_cast<int>(result.kind())) + ": " + result.message();
  std::string text;
  json::appendGoldenForm(text, result.value());
  return text;
}

/// Same value, or same failure (kind and message).
bool sameResult(const common::Result<json::MaybeObject>& a, const common::Result<json::MaybeObject>& b) {
  if (a.ok() != b.ok()) return false;
  if (a.ok()) return a.value() == b.value();
  return a.kind() == b.kind() && a.message() == b.message();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t sizeCount = data[0] & 7;
  if (size < 1 + sizeCount) return 0;
  std::vector<std::size_t> sizes(data + 1, data + 1 + sizeCount);
  bool anyNonEmpty = false;
  for (std::size_t s : sizes) anyNonEmpty = anyNonEmpty || s != 0;
  if (!anyNonEmpty) sizes.push_back(1);  // a source of empty pieces only would never end

  const std::string_view text(reinterpret_cast<const char*>(data + 1 + sizeCount), size - 1 - sizeCount);

  const common::Result<json::MaybeObject> expected = fuzzing::readWholeResponse(text);

  fuzzing::ChunkSource pieces(text, sizes);
  const common::Result<json::MaybeObject> chunked = json::readResponse(pieces);
  if (!sameResult(chunked, expected)) {
    fuzzing::fail("reading in pieces differs from reading in one piece", describe(chunked), describe(expected));
  }

  fuzzing::ChunkSource bytes(text, {1});
  const common::Result<json::MaybeObject> byByte = json::readResponse(bytes);
  if (!sameResult(byByte, expected)) {
    fuzzing::fail("byte-by-byte reading differs from reading in one piece", describe(byByte), describe(expected));
  }
  if (!expected.ok() && expected.message() == "the response is a number, not a JSON object") {
    // A number fails at its first character, without waiting for more.
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    fuzzing::check(bytes.taken == first + 1, "a top-level number was read past its first character");
  }
  if (expected.ok()) {
    // Read byte by byte, the bytes taken are those up to the value's end.
    const std::size_t end = bytes.taken;
    fuzzing::check(pieces.lastPiece > 0, "the read ended on an empty piece");
    fuzzing::check(pieces.taken >= end && pieces.taken - pieces.lastPiece < end,
                   "the read took a piece after the value was complete");
  }
  return 0;
}
