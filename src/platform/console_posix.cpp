#include "platform/console.h"

namespace platform {

// POSIX streams never translate line breaks: nothing to do.
void prepareConsole() {}

}  // namespace platform
