/*
 * Passes text from the thread that reads a program's output to the threads waiting for a line,
 * with one mutex guarding the text and the end flag.
 */
#include "support/printed_output.h"

namespace testsupport {

bool PrintedOutput::waitForLine(const std::function<bool(const std::string&)>& wanted,
                                std::chrono::milliseconds limit) const {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  std::unique_lock lock(mutex_);
  std::size_t checked = 0;  // the lines before this offset did not satisfy `wanted`
  for (;;) {
    // Only complete lines are tested: after "rea" nothing is, and after "dy\n" the line is
    // "ready". `wanted` runs with the mutex held, so it must not call this object.
    for (std::size_t end = text_.find('\n', checked); end != std::string::npos; end = text_.find('\n', checked)) {
      if (wanted(text_.substr(checked, end - checked))) return true;
      checked = end + 1;
    }
    // Checked after the scan, so lines printed before the end still count.
    if (ended_) return false;
    if (changed_.wait_until(lock, deadline) == std::cv_status::timeout && text_.find('\n', checked) == std::string::npos) {
      return false;
    }
  }
}

bool PrintedOutput::waitForLine(const std::string& line, std::chrono::milliseconds limit) const {
  return waitForLine([&line](const std::string& printed) { return printed == line; }, limit);
}

void PrintedOutput::append(std::string_view bytes) {
  {
    std::lock_guard lock(mutex_);
    text_.append(bytes);
  }
  changed_.notify_all();
}

void PrintedOutput::end() {
  {
    std::lock_guard lock(mutex_);
    ended_ = true;
  }
  changed_.notify_all();
}

}  // namespace testsupport
