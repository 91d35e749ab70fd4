// A ByteSource for the fuzz targets: hands out a text in pieces of given
// sizes and counts what it handed out.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/result.h"
#include "json/reader.h"

namespace fuzzing {

/// Hands out `text` in pieces of the given sizes (cycled; 0 is an empty
/// piece; at least one must be non-zero), then fails with a kConnection error.
class ChunkSource : public json::ByteSource {
 public:
  ChunkSource(std::string_view text, std::vector<std::size_t> sizes) : text_(text), sizes_(std::move(sizes)) {}

  common::Status readMore(std::string& out) override {
    if (taken == text_.size()) return common::Error{"the stream ended", common::ErrorKind::kConnection};
    const std::size_t size = std::min(sizes_[next_++ % sizes_.size()], text_.size() - taken);
    out.append(text_.substr(taken, size));
    taken += size;
    lastPiece = size;
    return common::Status::Ok();
  }

  std::size_t taken = 0;      ///< bytes handed out
  std::size_t lastPiece = 0;  ///< size of the last piece handed out

 private:
  std::string_view text_;
  std::vector<std::size_t> sizes_;
  std::size_t next_ = 0;
};

/// Reads a response from `text` handed out in one piece.
inline common::Result<json::MaybeObject> readWholeResponse(std::string_view text) {
  ChunkSource source(text, {text.size() + 1});
  return json::readResponse(source);
}

}  // namespace fuzzing
