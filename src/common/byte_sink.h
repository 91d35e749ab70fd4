// Something bytes can be written to in one piece: a file, a standard stream,
// or a memory buffer in tests.
#pragma once

#include <string_view>

namespace common {

class ByteSink {
 public:
  virtual ~ByteSink() = default;
  /// Writes all of `bytes` with one write; false on failure.
  virtual bool write(std::string_view bytes) = 0;
};

}  // namespace common
