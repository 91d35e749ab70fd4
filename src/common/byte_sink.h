// Something bytes can be written to in one piece: a file, a standard stream,
// or a memory buffer in tests.
#pragma once

#include <string_view>

#include "common/result.h"

namespace common {

class ByteSink {
 public:
  virtual ~ByteSink() = default;
  /// Writes all of `bytes` with one write. The error names the sink and the cause.
  virtual Status write(std::string_view bytes) = 0;
};

}  // namespace common
