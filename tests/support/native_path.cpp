/*
 * Changes its own copy of the path, so the caller's string stays as it was.
 */
#include "support/native_path.h"

#include "platform/paths.h"

namespace testsupport {

std::string nativePath(std::string path) {
  for (char& c : path) {
    if (c == '/') c = platform::pathSeparator();
  }
  return path;
}

}  // namespace testsupport
