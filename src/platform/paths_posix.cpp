/*
 * Supplies the POSIX answers that the shared path code builds on.
 */
#include "platform/paths.h"

namespace platform {

char pathSeparator() { return '/'; }

bool fileNamesIgnoreCase() { return false; }

bool pathsHaveDrives() { return false; }

}  // namespace platform
