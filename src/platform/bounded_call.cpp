#include "platform/bounded_call.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace platform {

bool runWithin(std::function<void()> work, std::chrono::milliseconds limit) {
  // Shared with the thread, which may outlive this call.
  struct State {
    std::mutex mutex;
    std::condition_variable ended;
    bool done = false;
  };
  auto state = std::make_shared<State>();
  std::thread worker([state, work = std::move(work)] {
    work();
    std::lock_guard lock(state->mutex);
    state->done = true;
    state->ended.notify_all();
  });
  bool done = false;
  {
    std::unique_lock lock(state->mutex);
    done = state->ended.wait_for(lock, limit, [&] { return state->done; });
  }
  // A thread that finished is joined, so that none is still ending when the
  // caller ends the process.
  if (done) {
    worker.join();
  } else {
    worker.detach();
  }
  return done;
}

}  // namespace platform
