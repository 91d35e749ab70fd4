// The C runtime's file descriptors, for tests that capture or bypass the
// standard streams.
#pragma once

#include <string>
#include <string_view>

namespace testsupport {

/// A duplicate of descriptor `fd`, to restore it later; -1 on failure.
int saveDescriptor(int fd);
/// Points descriptor `fd` at the file `path`, created or emptied.
bool redirectDescriptor(int fd, const std::string& path);
/// Points `fd` back where `saved` points and closes `saved`.
void restoreDescriptor(int fd, int saved);
/// Writes `bytes` straight to descriptor `fd`, past the C streams' buffers.
bool writeToDescriptor(int fd, std::string_view bytes);

}  // namespace testsupport
