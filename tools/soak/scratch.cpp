/*
 * Makes and deletes a private temporary directory; removal is up to the caller, as nothing here
 * ties it to a lifetime.
 */
#include "scratch.h"

#include <stdlib.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <system_error>

namespace soak {

common::Result<std::filesystem::path> makeScratchDir() {
  std::error_code ec;
  std::filesystem::path base = std::filesystem::temp_directory_path(ec);
  if (ec) return common::Error{"no temporary directory: " + ec.message()};
  std::string pattern = (base / "testar-soak.XXXXXX").string();
  // mkdtemp replaces the X's in place, so pattern must be writable and holds the real name
  // afterwards.
  if (mkdtemp(pattern.data()) == nullptr) {
    return common::Error{"cannot make a directory in " + base.string() + ": " +
                         std::strerror(errno)};
  }
  return std::filesystem::path(pattern);
}

void removeScratchDir(const std::filesystem::path& path) {
  std::error_code ignored;
  std::filesystem::remove_all(path, ignored);
}

}  // namespace soak
