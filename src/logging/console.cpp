// The standard streams as sinks. Each write goes out with one fwrite and is
// flushed at once, so console lines and the output of other writers to the
// same stream keep their order.
#include <cstdio>

#include "logging/line_logger.h"

namespace logging {
namespace {

class StreamSink : public LineSink {
 public:
  StreamSink(std::FILE* stream, const char* name) : stream_(stream), name_(name) {}

  common::Status write(std::string_view bytes) override {
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), stream_) == bytes.size();
    if (std::fflush(stream_) == 0 && written) return common::Status::Ok();
    // A stream in error stays so; clear it so that later writes are tried again.
    std::clearerr(stream_);
    return common::Error{std::string("write ") + name_ + ": failed"};
  }

 private:
  std::FILE* stream_;
  const char* name_;
};

}  // namespace

LineSink& standardOutput() {
  static StreamSink sink(stdout, "standard output");
  return sink;
}

LineSink& standardError() {
  static StreamSink sink(stderr, "standard error");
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
  (void)standardOutput().write(line);
}

}  // namespace logging
