// The standard streams as sinks. Each write goes out with one fwrite and is
// flushed at once, so console lines and the output of other writers to the
// same stream keep their order.
#include <cstdio>

#include "logging/line_logger.h"

namespace logging {
namespace {

class StreamSink : public LineSink {
 public:
  explicit StreamSink(std::FILE* stream) : stream_(stream) {}

  bool write(std::string_view bytes) override {
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), stream_) == bytes.size();
    return std::fflush(stream_) == 0 && written;
  }

 private:
  std::FILE* stream_;
};

}  // namespace

LineSink& standardOutput() {
  static StreamSink sink(stdout);
  return sink;
}

LineSink& standardError() {
  static StreamSink sink(stderr);
  return sink;
}

LineLogger& errorLogger() {
  static LineLogger logger(standardError());
  return logger;
}

void printLine(std::string_view text) {
  std::string line;
  line.reserve(text.size() + 1);
  line.append(text);
  line.push_back('\n');
  standardOutput().write(line);
}

}  // namespace logging
