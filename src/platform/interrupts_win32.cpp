// Interruptions on Windows: the console's control events, and a job object.
//
// Ctrl-C, Ctrl-Break, closing the console window, logging off and shutting
// down all reach the handler below (on a thread of its own, which Windows
// starts for each event). The first one does the registered work within its
// limit; then, and at once for any later one, it stops the registered
// process (its line, then TerminateProcess), then ends the harness as the
// event would have: for Ctrl-C and Ctrl-Break at once, with status
// STATUS_CONTROL_C_EXIT, the run's own thread held still from before the
// stop line, so that nothing of the run comes after that line (seeing the
// signer gone, that thread printed its failed test and the summary, under
// Wine on a loaded machine, before ExitProcess ended it); for the others
// Windows ends the process when the handlers return.
//
// What gives no event (the harness killed from the Task Manager, say) still
// ends the registered process: startProcess put it in the harness's job
// object (harness_job_win32.h) before it ran its first instruction.
#include "platform/interrupts.h"

#include <windows.h>

#include <atomic>
#include <mutex>
#include <utility>

#include "platform/bounded_call.h"

namespace platform {
namespace {

/// Guards the registration; held by InterruptsHeldBack, so that the handler
/// waits for it. Recursive: the registration changes under it.
std::recursive_mutex registrationMutex;
HANDLE stopProcess = nullptr;
const char* stopLine = nullptr;

/// The work done first: taken by the first event (workArmed), run under
/// workMutex so that unregistering waits for it.
std::atomic<bool> workArmed{false};
std::mutex workMutex;
std::function<void()> interruptWork;
std::chrono::milliseconds workLimit{0};

/// The run's own thread, the one that called prepareProcess().
HANDLE runThread = nullptr;
DWORD runThreadId = 0;

BOOL WINAPI onConsoleEvent(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      break;
    default:
      return FALSE;
  }
  if (workArmed.exchange(false)) {
    std::lock_guard work(workMutex);
    if (interruptWork) (void)runWithin(interruptWork, workLimit);
  }
  std::lock_guard lock(registrationMutex);
  const bool endsAtOnce = event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT;
  if (endsAtOnce && runThread != nullptr && ::GetCurrentThreadId() != runThreadId) ::SuspendThread(runThread);
  if (stopProcess != nullptr) {
    const HANDLE output = ::GetStdHandle(STD_OUTPUT_HANDLE);
    if (stopLine != nullptr && output != nullptr && output != INVALID_HANDLE_VALUE) {
      DWORD written = 0;
      ::WriteFile(output, stopLine, static_cast<DWORD>(::lstrlenA(stopLine)), &written, nullptr);
      ::WriteFile(output, "\n", 1, &written, nullptr);
    }
    ::TerminateProcess(stopProcess, 1);
    stopProcess = nullptr;
  }
  if (endsAtOnce) ::ExitProcess(STATUS_CONTROL_C_EXIT);
  return FALSE;  // Windows ends the harness
}

}  // namespace

void prepareProcess() {
  if (::DuplicateHandle(::GetCurrentProcess(), ::GetCurrentThread(), ::GetCurrentProcess(), &runThread,
                        THREAD_SUSPEND_RESUME, FALSE, 0)) {
    runThreadId = ::GetCurrentThreadId();
  } else {
    runThread = nullptr;
  }
  ::SetConsoleCtrlHandler(onConsoleEvent, TRUE);
}

void setInterruptWork(std::function<void()> work, std::chrono::milliseconds limit) {
  workArmed.store(false);
  std::lock_guard lock(workMutex);
  interruptWork = std::move(work);
  workLimit = limit;
  workArmed.store(interruptWork != nullptr);
}

void stopOnInterrupt(const ProcessHandle* process, const char* line) {
  std::lock_guard lock(registrationMutex);
  const bool running = process != nullptr && process->native != 0 && !process->ended;
  stopProcess = running ? reinterpret_cast<HANDLE>(process->native) : nullptr;
  stopLine = running ? line : nullptr;
}

InterruptsHeldBack::InterruptsHeldBack() { registrationMutex.lock(); }

InterruptsHeldBack::~InterruptsHeldBack() { registrationMutex.unlock(); }

}  // namespace platform
