// Running work that must not hold up what comes after it for long.
#pragma once

#include <chrono>
#include <functional>

namespace platform {

/// Runs `work` on a thread of its own and waits for it at most `limit`.
/// True when it finished in time; otherwise the thread is left to run on
/// (the caller is about to end the process) and false is returned.
bool runWithin(std::function<void()> work, std::chrono::milliseconds limit);

}  // namespace platform
