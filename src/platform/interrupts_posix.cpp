#include "platform/interrupts.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <string.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <utility>

#include "platform/bounded_call.h"

namespace platform {
namespace {

// What the handler reads; written only with the signals held back.
std::atomic<pid_t> stopPid{0};
std::atomic<const char*> stopLine{nullptr};
std::atomic<std::size_t> stopLineLength{0};
static_assert(std::atomic<pid_t>::is_always_lock_free);
static_assert(std::atomic<const char*>::is_always_lock_free);

constexpr int kInterrupts[] = {SIGINT, SIGTERM, SIGHUP};

// The work done first on an interruption. The handler only wakes the
// watcher thread through a pipe; the watcher, a normal thread, does the
// work. `workArmed` is true while a work is registered and not yet started.
std::atomic<bool> workArmed{false};
static_assert(std::atomic<bool>::is_always_lock_free);
std::atomic<int> pendingSignal{0};
int wakePipe[2] = {-1, -1};
std::mutex workMutex;  // held while the work is replaced or runs
std::function<void()> interruptWork;
std::chrono::milliseconds workLimit{0};

sigset_t interruptSet() {
  sigset_t set;
  sigemptyset(&set);
  for (int signal : kInterrupts) sigaddset(&set, signal);
  return set;
}

// The run's own thread (the one that called prepareProcess()), and the
// signal that holds it still once the harness is to end: its handler never
// returns. Seeing the signer gone, that thread printed its failed test after
// the stop line, on a loaded machine, before the harness ended.
pthread_t runThread;
std::atomic<bool> runThreadKnown{false};
std::atomic<bool> runThreadHeld{false};
int holdSignal() { return SIGRTMIN; }

extern "C" void onHold(int) {
  runThreadHeld.store(true);
  for (;;) ::pause();
}

/// Holds the run's thread still, unless this is that thread; waits a moment
/// at most for it. Async-signal-safe.
void holdRunThread() {
  if (!runThreadKnown.load() || ::pthread_equal(::pthread_self(), runThread)) return;
  if (::pthread_kill(runThread, holdSignal()) != 0) return;
  for (int i = 0; i < 1000 && !runThreadHeld.load(); ++i) {
    const timespec pause{0, 100 * 1000};
    ::nanosleep(&pause, nullptr);
  }
}

/// Prints the stop line and kills the registered process with its process
/// group, once, the run's thread held still first. Async-signal-safe.
void stopRegistered() {
  const pid_t pid = stopPid.exchange(0);
  if (pid <= 0) return;
  holdRunThread();
  const char* line = stopLine.load();
  if (line != nullptr) {
    (void)!::write(STDOUT_FILENO, line, stopLineLength.load());
    (void)!::write(STDOUT_FILENO, "\n", 1);
  }
  killProcess(ProcessHandle{pid});
}

/// Lets `signal` take its default effect on this thread: the disposition
/// reset, the signal raised and let through. Async-signal-safe.
void endAs(int signal) {
  struct sigaction defaultAction {};
  defaultAction.sa_handler = SIG_DFL;
  sigemptyset(&defaultAction.sa_mask);
  ::sigaction(signal, &defaultAction, nullptr);
  ::raise(signal);
  sigset_t just;
  sigemptyset(&just);
  sigaddset(&just, signal);
  ::pthread_sigmask(SIG_UNBLOCK, &just, nullptr);
}

/// The first interruption with a work armed wakes the watcher; any other
/// stops the registered process, then takes the signal's default effect
/// (inside a handler the raised signal is delivered on return).
extern "C" void onInterrupt(int signal) {
  if (workArmed.exchange(false)) {
    pendingSignal.store(signal);
    const char wake = 1;
    (void)!::write(wakePipe[1], &wake, 1);
    return;
  }
  stopRegistered();
  endAs(signal);
}

/// The watcher: waits for the wake-up, does the work within its limit,
/// then ends the harness as the signal would. Interrupts are held back on
/// this thread, so that they reach the run's own thread.
void watch() {
  char wake = 0;
  while (::read(wakePipe[0], &wake, 1) != 1) {
  }
  {
    std::lock_guard lock(workMutex);
    if (interruptWork) (void)runWithin(interruptWork, workLimit);
  }
  stopRegistered();
  endAs(pendingSignal.load());
}

/// Starts the watcher once, with the interrupts held back on it.
void startWatcher() {
  static std::once_flag started;
  std::call_once(started, [] {
    if (::pipe(wakePipe) != 0) return;
    for (int fd : wakePipe) ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    const sigset_t set = interruptSet();
    sigset_t saved;
    ::pthread_sigmask(SIG_BLOCK, &set, &saved);
    std::thread(watch).detach();
    ::pthread_sigmask(SIG_SETMASK, &saved, nullptr);
  });
}

}  // namespace

void prepareProcess() {
  struct sigaction hold {};
  hold.sa_handler = onHold;
  sigfillset(&hold.sa_mask);
  if (::sigaction(holdSignal(), &hold, nullptr) == 0) {
    runThread = ::pthread_self();
    runThreadKnown.store(true);
  }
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
    ::sigaction(signal, &action, nullptr);
  }
}

void setInterruptWork(std::function<void()> work, std::chrono::milliseconds limit) {
  if (work) startWatcher();
  workArmed.store(false);
  std::lock_guard lock(workMutex);
  interruptWork = std::move(work);
  workLimit = limit;
  workArmed.store(interruptWork != nullptr && wakePipe[1] >= 0);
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
