// Interruptions on Windows: the console's control events, and a job object.
//
// Ctrl-C, Ctrl-Break, closing the console window, logging off and shutting
// down all reach the handler below (on a thread of its own, which Windows
// starts for it). It stops the registered process (its line, then
// TerminateProcess), then ends the harness as the event would have: with
// status STATUS_CONTROL_C_EXIT for Ctrl-C and Ctrl-Break; for the others
// Windows ends the process when the handlers return.
//
// What gives no event (the harness killed from the Task Manager, say) still
// ends the registered process: startProcess put it in the harness's job
// object (harness_job_win32.h) before it ran its first instruction.
#include "platform/interrupts.h"

#include <windows.h>

#include <mutex>

namespace platform {
namespace {

/// Guards the registration; held by InterruptsHeldBack, so that the handler
/// waits for it. Recursive: the registration changes under it.
std::recursive_mutex registrationMutex;
HANDLE stopProcess = nullptr;
const char* stopLine = nullptr;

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
  std::lock_guard lock(registrationMutex);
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
  if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) ::ExitProcess(STATUS_CONTROL_C_EXIT);
  return FALSE;  // Windows ends the harness
}

}  // namespace

void prepareProcess() { ::SetConsoleCtrlHandler(onConsoleEvent, TRUE); }

void stopOnInterrupt(const ProcessHandle* process, const char* line) {
  std::lock_guard lock(registrationMutex);
  const bool running = process != nullptr && process->native != 0 && !process->ended;
  stopProcess = running ? reinterpret_cast<HANDLE>(process->native) : nullptr;
  stopLine = running ? line : nullptr;
}

InterruptsHeldBack::InterruptsHeldBack() { registrationMutex.lock(); }

InterruptsHeldBack::~InterruptsHeldBack() { registrationMutex.unlock(); }

}  // namespace platform
