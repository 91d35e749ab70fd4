// A byte sink that keeps what was written, for checking log lines in-process.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "common/byte_sink.h"

namespace testsupport {

class MemorySink : public common::ByteSink {
 public:
  common::Status write(std::string_view bytes) override {
    if (failing) return common::Error{"write memory: failing on purpose"};
    text.append(bytes);
    ++writes;
    return common::Status::Ok();
  }
  /// The lines written, with the date-time prefix removed (see stripTimestamps).
  std::vector<std::string> lines() const;

  std::string text;
  int writes = 0;
  bool failing = false;  ///< When set, every write fails.
};

}  // namespace testsupport
