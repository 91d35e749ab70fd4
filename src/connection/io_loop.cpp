// The loop's non-template parts: running to completion, polling, and the
// clean-up after a handler threw.
#include "connection/io_loop.h"

namespace connection {

void IoLoop::runToCompletion() {
  ioc_.restart();
  try {
    ioc_.run();
  } catch (...) {
    finishAll();
    throw;
  }
}

void IoLoop::poll() {
  if (ioc_.stopped()) ioc_.restart();
  try {
    ioc_.poll();
  } catch (...) {
    finishAll();
    throw;
  }
}

void IoLoop::finishAll() noexcept {
  closeTransport_();
  for (;;) {
    try {
      ioc_.restart();
      ioc_.run();
      return;
    } catch (...) {
      // One more handler failed; go on with the rest.
    }
  }
}

}  // namespace connection
