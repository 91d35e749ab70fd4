// A running program's standard output as it comes, for a test that must act
// once the program has printed a given line (the program is then in the
// state that line announces), instead of after a fixed time.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

namespace testsupport {

class PrintedOutput {
 public:
  /// Waits until a whole line printed so far (without its line feed) satisfies
  /// `wanted`; false once the output ended or `limit` passed without one.
  bool waitForLine(const std::function<bool(const std::string&)>& wanted,
                   std::chrono::milliseconds limit = std::chrono::seconds(30)) const;
  /// Waits for a line equal to `line`, as above.
  bool waitForLine(const std::string& line, std::chrono::milliseconds limit = std::chrono::seconds(30)) const;

  /// What the program printed next (called by runProcess as it reads).
  void append(std::string_view bytes);
  /// The program's output ended: waiters stop waiting.
  void end();

 private:
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::string text_;
  bool ended_ = false;
};

}  // namespace testsupport
