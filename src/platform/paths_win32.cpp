/*
 * Makes cleanPath join elements with backslashes on Windows; '/' still separates its input.
 */
#include "platform/paths.h"

namespace platform {

char pathSeparator() { return '\\'; }

}  // namespace platform
