// A fresh temporary directory for one test, removed with everything in it.
#pragma once

#include <filesystem>
#include <string>

namespace testsupport {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  /// path() / relative, as a string; both in UTF-8 (on Windows too, where
  /// std::filesystem would take narrow text in the ANSI code page).
  std::string file(const std::string& relative) const;

 private:
  std::filesystem::path path_;
};

/// Writes `content` to `path`, creating parent directories.
void writeTextFile(const std::filesystem::path& path, const std::string& content);
/// The whole content of `path`, or "" when it cannot be read.
std::string readTextFile(const std::filesystem::path& path);

}  // namespace testsupport
