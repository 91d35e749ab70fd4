// Capturing what a step of the harness leaves behind outside the logs: the
// error output and the files in a directory.
#pragma once

#include <stdio.h>

#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "support/descriptors.h"
#include "support/subprocess.h"
#include "support/temp_dir.h"

namespace testsupport {

/// Sends the process's error output (file descriptor 2) to a file while alive.
class StderrCapture {
 public:
  explicit StderrCapture(std::string path) : path_(std::move(path)) {
    fflush(stderr);
    saved_ = saveDescriptor(2);
    redirectDescriptor(2, path_);
  }
  ~StderrCapture() { restore(); }
  StderrCapture(const StderrCapture&) = delete;
  StderrCapture& operator=(const StderrCapture&) = delete;

  /// Restores the error output and returns its lines, prefixes removed.
  std::vector<std::string> lines() {
    restore();
    return stripTimestamps(readTextFile(path_));
  }

 private:
  void restore() {
    if (saved_ < 0) return;
    fflush(stderr);
    restoreDescriptor(2, saved_);
    saved_ = -1;
  }
  std::string path_;
  int saved_ = -1;
};

/// Every entry under `dir`, by path relative to it (with '/' between
/// elements): a file's content, or "<dir>" for a directory.
inline std::map<std::string, std::string> entriesUnder(const std::filesystem::path& dir) {
  std::map<std::string, std::string> entries;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
    const std::string name = entry.path().lexically_relative(dir).generic_string();
    entries[name] = entry.is_directory() ? "<dir>" : readTextFile(entry.path());
  }
  return entries;
}

}  // namespace testsupport
