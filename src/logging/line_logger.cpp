#include "logging/line_logger.h"

#include <ctime>
#include <vector>

namespace logging {

void appendTimestampPrefix(std::string& out) {
  // Formatted once a second: a run writes several lines per test, and many
  // tests a second.
  thread_local std::time_t formattedSecond = -1;
  thread_local char prefix[32];
  thread_local std::size_t length = 0;
  const std::time_t now = std::time(nullptr);
  if (now != formattedSecond) {
    // The program is single-threaded, so localtime's shared buffer is safe.
    const std::tm* local = std::localtime(&now);
    length = local != nullptr ? std::strftime(prefix, sizeof prefix, "%Y/%m/%d %H:%M:%S ", local) : 0;
    formattedSecond = now;
  }
  if (length == 0) {
    out += "0000/00/00 00:00:00 ";
    return;
  }
  out.append(prefix, length);
}

void LineLogger::log(std::string_view text) {
  std::string line;
  line.reserve(32 + text.size());
  appendTimestampPrefix(line);
  line.append(text);
  finishAndWrite(line);
}

void LineLogger::finishAndWrite(std::string& line) {
  if (line.back() != '\n') line.push_back('\n');  // never empty: the prefix is there
  const common::Status written = primary_.write(line);
  if (echo_ != nullptr) (void)echo_->write(line);
  reportFailure(written);
}

void LineLogger::finishAndWrite(common::LineParts& line) {
  if (line.back() != '\n') line.push_back('\n');
  const std::vector<std::string_view> pieces = line.pieces();
  const common::Status written = primary_.writeParts(pieces);
  if (echo_ != nullptr) (void)echo_->writeParts(pieces);
  reportFailure(written);
}

void LineLogger::reportFailure(const common::Status& written) {
  if (!written.ok() && report_ != nullptr && !reported_) {
    reported_ = true;
    report_->log("Error writing to " + name_ + ": " + written.message());
  }
}

}  // namespace logging
