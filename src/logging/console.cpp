// The standard streams as sinks. Each write goes out whole and at once, so
// console lines and the output of other writers to the same stream keep
// their order.
#include "logging/line_logger.h"
#include "platform/console.h"

namespace logging {
namespace {

class StreamSink : public LineSink {
 public:
  StreamSink(platform::StandardStream stream, const char* name) : stream_(stream), name_(name) {}

  common::Status write(std::string_view bytes) override {
    if (platform::writeStandardStream(stream_, bytes)) return common::Status::Ok();
    return common::Error{std::string("write ") + name_ + ": failed"};
  }

 private:
  platform::StandardStream stream_;
  const char* name_;
};

}  // namespace

LineSink& standardOutput() {
  static StreamSink sink(platform::StandardStream::kOutput, "standard output");
  return sink;
}

LineSink& standardError() {
  static StreamSink sink(platform::StandardStream::kError, "standard error");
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
