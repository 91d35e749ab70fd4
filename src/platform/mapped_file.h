// A file's bytes mapped into memory, read-only: what a whole-file reader
// needs without copying the file (a signed PDF of tens of megabytes is read
// in place from the page cache, once).
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "common/result.h"

namespace platform {

class MappedFile {
 public:
  /// Maps the whole of `path` for reading. The error names the path and the
  /// cause. An empty file maps to no bytes.
  static common::Result<std::unique_ptr<MappedFile>> open(const std::string& path);
  ~MappedFile();
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;

  /// The file's bytes, valid while this object lives. A change to the file
  /// meanwhile by another program may show in them.
  std::string_view bytes() const { return {static_cast<const char*>(address_), size_}; }

 private:
  MappedFile(const void* address, std::size_t size) : address_(address), size_(size) {}
  const void* address_ = nullptr;
  std::size_t size_ = 0;
};

}  // namespace platform
