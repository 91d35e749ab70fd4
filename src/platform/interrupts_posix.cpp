#include "platform/interrupts.h"

#include <signal.h>
#include <string.h>
#include <unistd.h>

#include <atomic>

namespace platform {
namespace {

// What the handler reads; written only with the signals held back.
std::atomic<pid_t> stopPid{0};
std::atomic<const char*> stopLine{nullptr};
std::atomic<std::size_t> stopLineLength{0};
static_assert(std::atomic<pid_t>::is_always_lock_free);
static_assert(std::atomic<const char*>::is_always_lock_free);

constexpr int kInterrupts[] = {SIGINT, SIGTERM, SIGHUP};

/// Stops the registered process (its line, then SIGKILL), then lets the
/// signal take its default effect: the disposition was reset on entry
/// (SA_RESETHAND) and the signal raised again is delivered on return.
extern "C" void onInterrupt(int signal) {
  const pid_t pid = stopPid.exchange(0);
  if (pid > 0) {
    const char* line = stopLine.load();
    if (line != nullptr) {
      (void)!::write(STDOUT_FILENO, line, stopLineLength.load());
      (void)!::write(STDOUT_FILENO, "\n", 1);
    }
    ::kill(pid, SIGKILL);
  }
  ::raise(signal);
}

sigset_t interruptSet() {
  sigset_t set;
  sigemptyset(&set);
  for (int signal : kInterrupts) sigaddset(&set, signal);
  return set;
}

}  // namespace

void prepareProcess() {
  ::signal(SIGPIPE, SIG_IGN);
  ::signal(SIGCHLD, SIG_DFL);
  for (int signal : kInterrupts) {
    struct sigaction current {};
    // A signal our parent chose to ignore (nohup, a background job) stays ignored.
    if (::sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_IGN) continue;
    struct sigaction action {};
    action.sa_handler = onInterrupt;
    sigemptyset(&action.sa_mask);
    for (int other : kInterrupts) sigaddset(&action.sa_mask, other);
    action.sa_flags = SA_RESETHAND;
    ::sigaction(signal, &action, nullptr);
  }
}

void stopOnInterrupt(const ProcessHandle* process, const char* line) {
  // Held back while the registration changes, so that the handler sees
  // either the old one whole or the new one whole.
  const sigset_t set = interruptSet();
  sigset_t saved;
  ::sigprocmask(SIG_BLOCK, &set, &saved);
  const bool running = process != nullptr && process->id > 0 && !process->ended;
  stopLine.store(running ? line : nullptr);
  stopLineLength.store(running && line != nullptr ? ::strlen(line) : 0);
  stopPid.store(running ? static_cast<pid_t>(process->id) : 0);
  ::sigprocmask(SIG_SETMASK, &saved, nullptr);
}

namespace {
sigset_t heldBackSaved;
}  // namespace

InterruptsHeldBack::InterruptsHeldBack() {
  const sigset_t set = interruptSet();
  ::sigprocmask(SIG_BLOCK, &set, &heldBackSaved);
}

InterruptsHeldBack::~InterruptsHeldBack() { ::sigprocmask(SIG_SETMASK, &heldBackSaved, nullptr); }

}  // namespace platform
