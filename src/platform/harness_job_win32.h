// The job object that ties the harness's child processes to the harness.
#pragma once

#include <windows.h>

namespace platform {

/// A job that ends its processes when its last handle, ours, is closed, which
/// Windows does when the harness ends, however it ends (the Task Manager
/// included). Processes that a child starts itself leave the job (silent
/// breakaway): only our own children are ended. Made on first use; null when
/// it could not be made.
HANDLE harnessJob();

}  // namespace platform
