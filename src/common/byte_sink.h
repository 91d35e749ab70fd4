// Something bytes can be written to in one piece: a file, a standard stream,
// or a memory buffer in tests.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "common/result.h"

namespace common {

class ByteSink {
 public:
  virtual ~ByteSink() = default;
  /// Writes all of `bytes` with one write. The error names the sink and the cause.
  virtual Status write(std::string_view bytes) = 0;
  /// Writes the pieces, in order, as one write: gathered where the sink can
  /// (a file), else joined first.
  virtual Status writeParts(std::span<const std::string_view> pieces) {
    std::string joined;
    std::size_t size = 0;
    for (std::string_view piece : pieces) size += piece.size();
    joined.reserve(size);
    for (std::string_view piece : pieces) joined.append(piece);
    return write(joined);
  }
};

}  // namespace common
