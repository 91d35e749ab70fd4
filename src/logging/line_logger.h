// Line loggers: every line is the local date-time prefix "YYYY/MM/DD hh:mm:ss ",
// the text, and a line feed added only when the text does not end with one,
// written with a single write so that lines never interleave.
#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "common/byte_sink.h"
#include "common/line_parts.h"

namespace logging {

using LineSink = common::ByteSink;

/// Appends the local date-time prefix ("2026/12/15 22:45:04 ") to `out`.
void appendTimestampPrefix(std::string& out);

/// A line logger over a primary sink and an optional echo sink (the console
/// for the synthetic log). The echo gets every line, whether or not the
/// primary write succeeded, so that a verdict is never lost from the console.
/// A failed write is reported once, where reportFailuresTo() says.
class LineLogger {
 public:
  explicit LineLogger(LineSink& primary, LineSink* echo = nullptr)
      : primary_(primary), echo_(echo) {}

  /// Reports the first failed write to the primary sink, once, on `report`:
  /// "Error writing to NAME: cause". Without this, failures go unreported.
  void reportFailuresTo(std::string name, LineLogger& report) {
    name_ = std::move(name);
    report_ = &report;
  }

  /// Logs one line.
  void log(std::string_view text);

  /// Logs one line built in place: `fill` appends the text to the line after
  /// the prefix. Use for lines that may be tens of megabytes long.
  template <typename Fill>
  void logWith(Fill&& fill) {
    std::string line;
    appendTimestampPrefix(line);
    fill(line);
    finishAndWrite(line);
  }

  /// Logs one line gathered from pieces: `fill` appends to a LineParts, whose
  /// large pieces are written from where they lie, without a copy (a line
  /// that holds a whole signature). Still one write per line.
  template <typename Fill>
  void logGathered(Fill&& fill) {
    common::LineParts line;
    std::string prefix;
    appendTimestampPrefix(prefix);
    line.append(prefix);
    fill(line);
    finishAndWrite(line);
  }

 private:
  void finishAndWrite(std::string& line);
  void finishAndWrite(common::LineParts& line);
  void reportFailure(const common::Status& written);
  LineSink& primary_;
  LineSink* echo_;
  std::string name_;
  LineLogger* report_ = nullptr;
  bool reported_ = false;
};

/// The process's standard output and error output as sinks.
LineSink& standardOutput();
LineSink& standardError();

/// The process-wide standard logger on the error output.
LineLogger& errorLogger();

/// Writes `text` and a line feed to the standard output in one write (console
/// progress lines, without prefix).
void printLine(std::string_view text);

}  // namespace logging
