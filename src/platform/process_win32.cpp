// Child processes on Windows: CreateProcessW with a quoted command line, the
// handles it is to inherit listed one by one, and nothing else inherited.
#include "platform/process.h"

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <vector>

#include "platform/command_line_win32.h"
#include "platform/files.h"
#include "platform/harness_job_win32.h"
#include "platform/paths.h"
#include "platform/wide_text_win32.h"

namespace platform {
namespace {

HANDLE processOf(const ProcessHandle& handle) { return reinterpret_cast<HANDLE>(handle.native); }

bool isFile(const std::wstring& path) {
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

std::wstring environmentVariable(const wchar_t* name) {
  std::wstring value(256, L'\0');
  for (;;) {
    const DWORD length = ::GetEnvironmentVariableW(name, value.data(), static_cast<DWORD>(value.size()));
    if (length == 0) return L"";
    if (length < value.size()) {
      value.resize(length);
      return value;
    }
    value.resize(length);
  }
}

/// The file that running `program` executes: a name holding a separator or a
/// drive is taken as it is, any other is looked up in the directories of PATH
/// in order. A name without an extension gets ".exe", as CreateProcess gives
/// it (so "java" is java.exe, never java.bat). The result is absolute, so that
/// the child's own working directory cannot change which file runs.
common::Result<std::wstring> findExecutable(const std::string& program) {
  const std::string quoted = "\"" + program + "\"";
  std::wstring name = widen(program);
  const std::size_t lastSeparator = name.find_last_of(L"\\/:");
  const std::size_t lastDot = name.find_last_of(L'.');
  if (lastDot == std::wstring::npos || (lastSeparator != std::wstring::npos && lastDot < lastSeparator)) {
    name += L".exe";
  }
  std::wstring found;
  if (lastSeparator != std::wstring::npos) {
    if (!isFile(name)) {
      const DWORD error = ::GetLastError();
      return common::Error{"exec: " + quoted + ": " +
                           systemErrorText(error == ERROR_SUCCESS ? ERROR_FILE_NOT_FOUND : error)};
    }
    found = name;
  } else {
    const std::wstring entries = environmentVariable(L"PATH");
    std::size_t start = 0;
    while (!program.empty() && start < entries.size()) {
      std::size_t end = entries.find(L';', start);
      if (end == std::wstring::npos) end = entries.size();
      std::wstring directory = entries.substr(start, end - start);
      start = end + 1;
      std::erase(directory, L'"');
      if (directory.empty()) continue;
      if (directory.back() != L'\\' && directory.back() != L'/') directory.push_back(L'\\');
      if (isFile(directory + name)) {
        found = directory + name;
        break;
      }
    }
    if (found.empty()) return common::Error{"cannot run " + quoted + ": not found in any directory of PATH"};
  }
  common::Result<std::string> absolute = absolutePath(narrow(found));
  if (!absolute.ok()) return absolute.error();
  return widen(absolute.value());
}

/// A handle closed on destruction.
class OwnedHandle {
 public:
  OwnedHandle() = default;
  explicit OwnedHandle(HANDLE handle) : handle_(handle == INVALID_HANDLE_VALUE ? nullptr : handle) {}
  ~OwnedHandle() { reset(); }
  OwnedHandle(const OwnedHandle&) = delete;
  OwnedHandle& operator=(const OwnedHandle&) = delete;
  OwnedHandle& operator=(OwnedHandle&& other) noexcept {
    reset();
    std::swap(handle_, other.handle_);
    return *this;
  }
  HANDLE get() const { return handle_; }
  HANDLE release() { return std::exchange(handle_, nullptr); }
  void reset() {
    if (handle_ != nullptr) ::CloseHandle(handle_);
    handle_ = nullptr;
  }

 private:
  HANDLE handle_ = nullptr;
};

/// An inheritable copy of `handle` (none for a missing one).
OwnedHandle inheritableCopy(HANDLE handle) {
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return OwnedHandle();
  HANDLE copy = nullptr;
  const HANDLE self = ::GetCurrentProcess();
  if (!::DuplicateHandle(self, handle, self, &copy, 0, TRUE, DUPLICATE_SAME_ACCESS)) return OwnedHandle();
  return OwnedHandle(copy);
}

/// The null device, for reading, inheritable.
OwnedHandle nullInput() {
  SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
  return OwnedHandle(::CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable,
                                   OPEN_EXISTING, 0, nullptr));
}

/// The standard handles of a child: all inheritable copies, owned here.
struct ChildStreams {
  OwnedHandle input;
  OwnedHandle output;
  OwnedHandle error;  // none: the child's error output is `output`
};

/// Starts `executable` with `commandLine` in `workingDirectory` (ours when
/// empty) with `streams` as its standard handles and no other handle of ours.
/// The process is created suspended and put in the harness's job before it
/// runs, so that no moment passes in which it could outlive the harness.
/// Returns the process's information with its thread handle closed.
common::Result<PROCESS_INFORMATION> spawn(const std::wstring& executable, std::wstring commandLine,
                                          const std::string& workingDirectory, const ChildStreams& streams) {
  STARTUPINFOEXW startup{};
  startup.StartupInfo.cb = sizeof startup;
  startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  startup.StartupInfo.hStdInput = streams.input.get();
  startup.StartupInfo.hStdOutput = streams.output.get();
  startup.StartupInfo.hStdError = streams.error.get() != nullptr ? streams.error.get() : streams.output.get();

  // Only the child's standard handles are inherited, even if another handle
  // of this process happens to be inheritable.
  std::vector<HANDLE> inherited;
  for (HANDLE h : {startup.StartupInfo.hStdInput, startup.StartupInfo.hStdOutput, startup.StartupInfo.hStdError}) {
    if (h != nullptr && std::find(inherited.begin(), inherited.end(), h) == inherited.end()) inherited.push_back(h);
  }
  SIZE_T attributeSize = 0;
  ::InitializeProcThreadAttributeList(nullptr, 1, 0, &attributeSize);
  std::vector<unsigned char> attributeStorage(attributeSize);
  auto* attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(attributeStorage.data());
  DWORD flags = CREATE_UNICODE_ENVIRONMENT | CREATE_SUSPENDED;
  if (!inherited.empty() && ::InitializeProcThreadAttributeList(attributes, 1, 0, &attributeSize)) {
    if (::UpdateProcThreadAttribute(attributes, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited.data(),
                                    inherited.size() * sizeof(HANDLE), nullptr, nullptr)) {
      startup.lpAttributeList = attributes;
      flags |= EXTENDED_STARTUPINFO_PRESENT;
    }
  }

  const std::wstring directory = widen(workingDirectory);
  PROCESS_INFORMATION info{};
  const BOOL started = ::CreateProcessW(executable.c_str(), commandLine.data(), nullptr, nullptr,
                                        inherited.empty() ? FALSE : TRUE, flags, nullptr,
                                        directory.empty() ? nullptr : directory.c_str(), &startup.StartupInfo, &info);
  const DWORD error = ::GetLastError();
  if (startup.lpAttributeList != nullptr) ::DeleteProcThreadAttributeList(attributes);
  if (!started) {
    // Name the working directory when it is what failed.
    if (!directory.empty() && ::GetFileAttributesW(directory.c_str()) == INVALID_FILE_ATTRIBUTES) {
      return common::Error{"chdir " + workingDirectory + ": " + systemErrorText(::GetLastError())};
    }
    return common::Error{"fork/exec " + narrow(executable) + ": " + systemErrorText(error)};
  }
  // Failing to join the job is ignored: the console events still stop the process.
  if (const HANDLE job = harnessJob(); job != nullptr) ::AssignProcessToJobObject(job, info.hProcess);
  const bool resumed = ::ResumeThread(info.hThread) != static_cast<DWORD>(-1);
  const DWORD resumeError = ::GetLastError();
  ::CloseHandle(info.hThread);
  if (!resumed) {
    ::TerminateProcess(info.hProcess, 1);
    ::CloseHandle(info.hProcess);
    return common::Error{"fork/exec " + narrow(executable) + ": " + systemErrorText(resumeError)};
  }
  return info;
}

/// The command line of `program` with `args`.
std::wstring commandLineOf(const std::string& program, const std::vector<std::string>& args) {
  std::vector<std::wstring> wideArgs;
  wideArgs.reserve(args.size());
  for (const std::string& arg : args) wideArgs.push_back(widen(arg));
  return commandLine(widen(program), wideArgs);
}

/// A pipe whose read end this process reads with a deadline (an overlapped
/// named pipe: anonymous pipes cannot be waited on) and whose write end a
/// child inherits.
struct CapturePipe {
  OwnedHandle readEnd;
  OwnedHandle writeEnd;
};

bool openCapturePipe(CapturePipe& pipe) {
  static LONG counter = 0;
  const std::wstring name = L"\\\\.\\pipe\\testar-capture-" + std::to_wstring(::GetCurrentProcessId()) + L"-" +
                            std::to_wstring(::InterlockedIncrement(&counter));
  pipe.readEnd = OwnedHandle(::CreateNamedPipeW(
      name.c_str(), PIPE_ACCESS_INBOUND | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE,
      PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1, 0, 64 * 1024, 0, nullptr));
  if (pipe.readEnd.get() == nullptr) return false;
  SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
  pipe.writeEnd = OwnedHandle(
      ::CreateFileW(name.c_str(), GENERIC_WRITE, 0, &inheritable, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  return pipe.writeEnd.get() != nullptr;
}

/// Milliseconds from now until `deadline`, 0 once it has passed.
DWORD millisecondsUntil(std::chrono::steady_clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
  if (left.count() <= 0) return 0;
  return static_cast<DWORD>(std::min<long long>(left.count(), INFINITE - 1));
}

/// Reads `pipe` until its end, the end of `process` or `deadline`, keeping at
/// most `maxOutput` bytes (what comes after is read and dropped). False at the
/// deadline.
bool readUntilEnd(HANDLE pipe, HANDLE process, std::chrono::steady_clock::time_point deadline,
                  std::size_t maxOutput, std::string& output) {
  OwnedHandle event(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
  if (event.get() == nullptr) return false;
  char buffer[4096];
  for (;;) {
    OVERLAPPED overlapped{};
    overlapped.hEvent = event.get();
    DWORD n = 0;
    if (!::ReadFile(pipe, buffer, sizeof buffer, nullptr, &overlapped)) {
      const DWORD error = ::GetLastError();
      if (error == ERROR_BROKEN_PIPE) return true;
      if (error != ERROR_IO_PENDING) return true;  // nothing more can be read
      const HANDLE waitedFor[] = {event.get(), process};
      const DWORD woken = ::WaitForMultipleObjects(2, waitedFor, FALSE, millisecondsUntil(deadline));
      if (woken != WAIT_OBJECT_0) {
        ::CancelIoEx(pipe, &overlapped);
        ::GetOverlappedResult(pipe, &overlapped, &n, TRUE);
        output.append(buffer, std::min<std::size_t>(n, maxOutput - std::min(maxOutput, output.size())));
        return woken == WAIT_OBJECT_0 + 1;  // the program ended: its output is over
      }
    }
    if (!::GetOverlappedResult(pipe, &overlapped, &n, TRUE)) return true;  // the end, or a failure
    const std::size_t kept = std::min<std::size_t>(n, maxOutput - std::min(maxOutput, output.size()));
    output.append(buffer, kept);
  }
}

}  // namespace

common::Result<ProcessHandle> startProcess(const LaunchRequest& request) {
  common::Result<std::wstring> executable = findExecutable(request.program);
  if (!executable.ok()) return executable.error();
  ChildStreams streams;
  streams.input = nullInput();
  if (request.outputHandle != -1) {
    streams.output = inheritableCopy(reinterpret_cast<HANDLE>(request.outputHandle));
  } else {
    streams.output = inheritableCopy(::GetStdHandle(STD_OUTPUT_HANDLE));
    streams.error = inheritableCopy(::GetStdHandle(STD_ERROR_HANDLE));
  }
  common::Result<PROCESS_INFORMATION> started = spawn(
      executable.value(), commandLineOf(request.program, request.args), request.workingDirectory, streams);
  if (!started.ok()) return started.error();
  ProcessHandle handle;
  handle.id = static_cast<long>(started.value().dwProcessId);
  handle.native = reinterpret_cast<std::intptr_t>(started.value().hProcess);
  return handle;
}

CapturedRun runAndCapture(const std::string& program, const std::vector<std::string>& args,
                          std::chrono::milliseconds limit, std::size_t maxOutput) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  CapturedRun run;
  common::Result<std::wstring> executable = findExecutable(program);
  if (!executable.ok()) return run;
  CapturePipe pipe;
  if (!openCapturePipe(pipe)) return run;
  ChildStreams streams;
  streams.input = nullInput();
  streams.output = std::move(pipe.writeEnd);
  common::Result<PROCESS_INFORMATION> started = spawn(executable.value(), commandLineOf(program, args), "", streams);
  streams.output.reset();  // the child holds the only write end: its end is the pipe's
  if (!started.ok()) return run;
  const OwnedHandle process(started.value().hProcess);

  // Read until the output's end, the program's end or the deadline. A program
  // whose own children keep the pipe open is done when it has ended.
  const bool ended = readUntilEnd(pipe.readEnd.get(), process.get(), deadline, maxOutput, run.output) &&
                     ::WaitForSingleObject(process.get(), millisecondsUntil(deadline)) == WAIT_OBJECT_0;
  if (!ended) {
    ::TerminateProcess(process.get(), 1);
    run.timedOut = true;
    return run;
  }
  DWORD status = 1;
  run.succeeded = ::GetExitCodeProcess(process.get(), &status) && status == 0;
  return run;
}

std::optional<std::string> processEnded(ProcessHandle& handle) {
  if (handle.ended) return "ended";
  if (handle.native == 0) return std::nullopt;
  if (::WaitForSingleObject(processOf(handle), 0) != WAIT_OBJECT_0) return std::nullopt;
  handle.ended = true;
  DWORD status = 0;
  if (!::GetExitCodeProcess(processOf(handle), &status)) return "ended";
  return "exit status " + std::to_string(status);
}

void killProcess(const ProcessHandle& handle) {
  if (handle.native == 0 || handle.ended) return;
  ::TerminateProcess(processOf(handle), 1);
}

}  // namespace platform
