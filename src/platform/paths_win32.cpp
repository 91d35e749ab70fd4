/*
 * Supplies the Windows answers that the shared path code builds on.
 */
#include "platform/paths.h"

namespace platform {

char pathSeparator() { return '\\'; }

bool fileNamesIgnoreCase() { return true; }

bool pathsHaveDrives() { return true; }

}  // namespace platform
