// The stand-in's record of what happened on its connections, one event per
// line, for tests to read back:
//   handshake: ok GET TARGET host=HOST sni=NAME fields=NAME,...
//                                                   an accepted opening handshake: the Host
//                                                   field, the TLS server name (- when none)
//                                                   and the request's field names in order
//   handshake: 404 TARGET / handshake: 403 ORIGIN   a rejected one
//   request: TEXT                                   a text message received
//   request(binary): BYTES                          a binary message received
//   ping: PAYLOAD                                   a ping received (answered unless the
//                                                   stand-in drops pings)
//   pong: PAYLOAD                                   a pong received
//   close: CODE                                     a close frame received
//   ended: CAUSE                                    a connection ended otherwise
#pragma once

#include <cstdio>
#include <mutex>
#include <string>
#include <string_view>

namespace standin {

class EventLog {
 public:
  EventLog() = default;
  ~EventLog();
  EventLog(const EventLog&) = delete;
  EventLog& operator=(const EventLog&) = delete;

  /// Starts writing to `path` (created or emptied). False when it cannot be opened.
  bool open(const std::string& path);
  /// True once open() succeeded: lines are written.
  bool enabled() const { return file_ != nullptr; }
  /// Appends one line and flushes it; does nothing without a file.
  void write(std::string_view line);

 private:
  std::mutex mutex_;
  std::FILE* file_ = nullptr;
};

}  // namespace standin
