#include "platform/process.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#ifdef __linux__
#include <sys/prctl.h>
#endif
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <system_error>

#include "platform/files.h"
#include "platform/paths.h"

extern char** environ;

namespace platform {
namespace {

std::string errorText(int error) { return std::generic_category().message(error); }

bool isExecutableFile(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && (info.st_mode & 0111) != 0 &&
         ::faccessat(AT_FDCWD, path.c_str(), X_OK, AT_EACCESS) == 0;
}

/// The file that running `program` executes: a name holding a separator is
/// taken as it is, any other is looked up in the entries of PATH in order (an
/// empty entry meaning the current directory). A relative result is made
/// absolute, so that the child's own working directory cannot change which
/// file runs.
common::Result<std::string> findExecutable(const std::string& program) {
  const std::string quoted = "\"" + program + "\"";
  std::string found;
  if (program.find('/') != std::string::npos) {
    struct stat info;
    if (::stat(program.c_str(), &info) != 0) return common::Error{"exec: " + quoted + ": " + errorText(errno)};
    if (!isExecutableFile(program)) return common::Error{"exec: " + quoted + ": " + errorText(EACCES)};
    found = program;
  } else {
    const char* searchPath = ::getenv("PATH");
    const std::string entries = searchPath != nullptr ? searchPath : "";
    std::size_t start = 0;
    while (!entries.empty() && start <= entries.size()) {
      std::size_t end = entries.find(':', start);
      if (end == std::string::npos) end = entries.size();
      const std::string directory = entries.substr(start, end - start);
      const std::string candidate = joinPath(directory.empty() ? "." : directory, program);
      if (!program.empty() && isExecutableFile(candidate)) {
        found = directory.empty() ? "./" + program : candidate;
        break;
      }
      start = end + 1;
    }
    if (found.empty()) return common::Error{"cannot run " + quoted + ": not found in any directory of PATH"};
  }
  if (found.front() == '/') return found;
  return absolutePath(found);
}

/// Waits for `pid` to end, without a limit, retrying after interruptions.
/// The exit status when it could be waited for.
std::optional<int> waitForExit(pid_t pid) {
  int status = 0;
  pid_t waited;
  do {
    waited = ::waitpid(pid, &status, 0);
  } while (waited < 0 && errno == EINTR);
  if (waited != pid) return std::nullopt;
  return status;
}

/// What the child reports through its error pipe when it cannot become the
/// program: the step that failed and its errno.
struct ChildFailure {
  enum Step : int { kChdir, kExec, kParentGone } step;
  int error;
};

/// In the child: tells the parent what failed, and ends.
[[noreturn]] void reportAndExit(int reportFd, ChildFailure::Step step, int error) {
  const ChildFailure failure{step, error};
  (void)!::write(reportFd, &failure, sizeof failure);
  ::_exit(127);
}

/// Runs in the child between fork and exec, so only async-signal-safe calls.
/// Ties the child's life to ours, sets up its descriptors, signals and working
/// directory, and becomes the program; on failure writes what failed to
/// `reportFd` (close-on-exec) and exits.
[[noreturn]] void becomeProgram(const char* executable, char* const* argv, const char* workingDirectory,
                                int outputFd, int reportFd, pid_t parent, bool ownGroup) {
  auto fail = [reportFd](ChildFailure::Step step, int error) { reportAndExit(reportFd, step, error); };
  if (ownGroup && ::setpgid(0, 0) != 0) fail(ChildFailure::kExec, errno);
#ifdef __linux__
  // Killed with us however we end, SIGKILL and the OOM killer included. A
  // parent that died before this took effect would never send it.
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (::getppid() != parent) fail(ChildFailure::kParentGone, ESRCH);
#else
  (void)parent;
#endif
  if (outputFd >= 0 && (::dup2(outputFd, STDOUT_FILENO) < 0 || ::dup2(outputFd, STDERR_FILENO) < 0)) {
    fail(ChildFailure::kExec, errno);
  }
  const int input = ::open("/dev/null", O_RDONLY);
  if (input < 0) fail(ChildFailure::kExec, errno);
  if (input != STDIN_FILENO) {
    if (::dup2(input, STDIN_FILENO) < 0) fail(ChildFailure::kExec, errno);
    ::close(input);
  }
  if (workingDirectory[0] != '\0' && ::chdir(workingDirectory) != 0) fail(ChildFailure::kChdir, errno);
  // None of our other descriptors; the report pipe closes itself at exec.
  for (int fd = STDERR_FILENO + 1; fd < reportFd; ++fd) ::close(fd);
  ::close_range(static_cast<unsigned>(reportFd) + 1, ~0U, 0);

  // Our handlers go before signals are let in again (the parent blocked them
  // all for the fork): none of ours may run in the child. SIGPIPE and SIGXFSZ
  // at their defaults even if we ignore them; then no blocked signals.
  struct sigaction defaults {};
  defaults.sa_handler = SIG_DFL;
  ::sigemptyset(&defaults.sa_mask);
  for (int signal = 1; signal < NSIG; ++signal) {
    struct sigaction current {};
    if (::sigaction(signal, nullptr, &current) != 0) continue;
    const bool caught = (current.sa_flags & SA_SIGINFO) != 0 ||
                        (current.sa_handler != SIG_DFL && current.sa_handler != SIG_IGN);
    if (caught || signal == SIGPIPE || signal == SIGXFSZ) ::sigaction(signal, &defaults, nullptr);
  }
  sigset_t noSignals;
  ::sigemptyset(&noSignals);
  ::sigprocmask(SIG_SETMASK, &noSignals, nullptr);

  ::execve(executable, argv, environ);
  reportAndExit(reportFd, ChildFailure::kExec, errno);
}

/// Starts `executable` (`program` as named by the caller) with standard input
/// from the null device, standard output and error output on `outputFd` (or
/// ours when it is -1), in `workingDirectory` (or ours when empty), with no
/// other descriptor of ours, no blocked signals, and SIGPIPE and SIGXFSZ at
/// their defaults even if we ignore them; with `ownGroup`, as the leader of a
/// new process group. On Linux the child is killed when the thread that
/// started it ends (PR_SET_PDEATHSIG), so that it cannot outlive a harness
/// that was killed.
common::Result<pid_t> spawn(const std::string& executable, const std::string& program,
                            const std::vector<std::string>& args, const std::string& workingDirectory,
                            int outputFd, bool ownGroup) {
  // Everything the child needs is made before the fork: it may not allocate.
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);

  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) return common::Error{"fork/exec " + executable + ": " + errorText(errno)};
  const pid_t parent = ::getpid();
  sigset_t all, saved;
  ::sigfillset(&all);
  ::pthread_sigmask(SIG_SETMASK, &all, &saved);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(report[0]);
    becomeProgram(executable.c_str(), argv.data(), workingDirectory.c_str(), outputFd, report[1], parent,
                  ownGroup);
  }
  const int forkError = errno;
  // Both sides make the group, so that it exists whichever runs first (this
  // one fails harmlessly once the child has run its program).
  if (pid > 0 && ownGroup) (void)::setpgid(pid, pid);
  ::pthread_sigmask(SIG_SETMASK, &saved, nullptr);
  ::close(report[1]);
  if (pid < 0) {
    ::close(report[0]);
    return common::Error{"fork/exec " + executable + ": " + errorText(forkError)};
  }

  // The pipe ends without a byte when the exec succeeded.
  ChildFailure failure{};
  ssize_t n;
  do {
    n = ::read(report[0], &failure, sizeof failure);
  } while (n < 0 && errno == EINTR);
  ::close(report[0]);
  if (n != static_cast<ssize_t>(sizeof failure)) return pid;
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (failure.step == ChildFailure::kChdir) {
    return common::Error{"chdir " + workingDirectory + ": " + errorText(failure.error)};
  }
  return common::Error{"fork/exec " + executable + ": " + errorText(failure.error)};
}

/// Runs in the keeper between its fork and its end, so only async-signal-safe
/// calls. Joins `group`, drops every descriptor but `lifeline` (the read end
/// of a pipe whose write end only the harness holds), waits for the pipe's
/// end, which comes when the harness ends however it ends, and kills the
/// group, itself included. As a member it keeps the group's id from being
/// given to another group meanwhile. Every signal stays blocked (the parent
/// blocked them all for the fork): only SIGKILL ends it early.
[[noreturn]] void keepGroup(pid_t group, int lifeline) {
  if (::setpgid(0, group) != 0 || ::getpgrp() != group) ::_exit(0);
#ifdef __linux__
  ::prctl(PR_SET_NAME, "testar-keeper");
#endif
  if (lifeline > 0) ::close_range(0, static_cast<unsigned>(lifeline) - 1, 0);
  ::close_range(static_cast<unsigned>(lifeline) + 1, ~0U, 0);
  (void)!::chdir("/");
  char byte;
  ssize_t n;
  do {
    n = ::read(lifeline, &byte, 1);
  } while (n > 0 || (n < 0 && errno == EINTR));
  ::kill(-group, SIGKILL);
  ::_exit(0);
}

/// Starts the keeper of the group that `leader` leads (see keepGroup). The
/// write end of its lifeline stays open in this process until it ends.
common::Status startKeeper(pid_t leader) {
  int lifeline[2];
  if (::pipe2(lifeline, O_CLOEXEC) != 0) return common::Error{"pipe: " + errorText(errno)};
  sigset_t all, saved;
  ::sigfillset(&all);
  ::pthread_sigmask(SIG_SETMASK, &all, &saved);
  const pid_t keeper = ::fork();
  if (keeper == 0) keepGroup(leader, lifeline[0]);
  const int forkError = errno;
  if (keeper > 0) (void)::setpgid(keeper, leader);
  ::pthread_sigmask(SIG_SETMASK, &saved, nullptr);
  ::close(lifeline[0]);
  if (keeper < 0) {
    ::close(lifeline[1]);
    return common::Error{"fork: " + errorText(forkError)};
  }
  return common::Status::Ok();
}

}  // namespace

common::Result<ProcessHandle> startProcess(const LaunchRequest& request) {
  common::Result<std::string> executable = findExecutable(request.program);
  if (!executable.ok()) return executable.error();
  common::Result<pid_t> pid = spawn(executable.value(), request.program, request.args, request.workingDirectory,
                                    static_cast<int>(request.outputHandle), true);
  if (!pid.ok()) return pid.error();
  const ProcessHandle handle{static_cast<long>(pid.value())};
  // Without its keeper the program could outlive us: it is not left running.
  if (common::Status kept = startKeeper(pid.value()); !kept.ok()) {
    killProcess(handle);
    (void)waitForExit(pid.value());
    return common::Error{"fork/exec " + executable.value() + ": " + kept.message()};
  }
  return handle;
}

namespace {

bool exitedWithZero(int status) { return WIFEXITED(status) && WEXITSTATUS(status) == 0; }

}  // namespace

CapturedRun runAndCapture(const std::string& program, const std::vector<std::string>& args,
                          std::chrono::milliseconds limit, std::size_t maxOutput) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline = Clock::now() + limit;
  CapturedRun run;
  common::Result<std::string> executable = findExecutable(program);
  if (!executable.ok()) return run;
  int pipeEnds[2];
  if (::pipe2(pipeEnds, O_CLOEXEC) != 0) return run;
  // Only our end waits for nothing: the program writes as to any pipe.
  ::fcntl(pipeEnds[0], F_SETFL, ::fcntl(pipeEnds[0], F_GETFL) | O_NONBLOCK);
  common::Result<pid_t> pid = spawn(executable.value(), program, args, "", pipeEnds[1], false);
  ::close(pipeEnds[1]);
  if (!pid.ok()) {
    ::close(pipeEnds[0]);
    return run;
  }

  // Read until the program's end, its output's end or the deadline. A
  // program whose own children keep the pipe open is done when it has ended.
  std::optional<int> status;
  char buffer[4096];
  /// Reads what the pipe holds now; true at its end (or on an error).
  auto drain = [&]() {
    for (;;) {
      const ssize_t n = ::read(pipeEnds[0], buffer, sizeof buffer);
      if (n > 0) {
        const std::size_t room = maxOutput - std::min(maxOutput, run.output.size());
        run.output.append(buffer, std::min(room, static_cast<std::size_t>(n)));
        continue;
      }
      return n == 0 || (errno != EAGAIN && errno != EINTR);
    }
  };
  for (;;) {
    int waitStatus = 0;
    if (::waitpid(pid.value(), &waitStatus, WNOHANG) == pid.value()) {
      status = waitStatus;
      drain();  // what it wrote before it ended
      break;
    }
    if (drain()) {
      // The output has ended; the program is about to.
      while (!status && Clock::now() < deadline) {
        if (::waitpid(pid.value(), &waitStatus, WNOHANG) == pid.value()) {
          status = waitStatus;
        } else {
          ::usleep(10000);
        }
      }
      break;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) break;
    pollfd readable{pipeEnds[0], POLLIN, 0};
    // Wake up now and then to see whether the program has ended.
    ::poll(&readable, 1, static_cast<int>(std::min<long long>(left.count(), 50)));
  }
  ::close(pipeEnds[0]);
  if (!status) {
    ::kill(pid.value(), SIGKILL);
    run.timedOut = true;
    (void)waitForExit(pid.value());
    return run;
  }
  run.succeeded = exitedWithZero(*status);
  return run;
}

std::optional<std::string> processEnded(ProcessHandle& handle) {
  if (handle.ended) return "ended";
  if (handle.id <= 0) return std::nullopt;
  int status = 0;
  pid_t waited;
  do {
    waited = ::waitpid(static_cast<pid_t>(handle.id), &status, WNOHANG);
  } while (waited < 0 && errno == EINTR);
  if (waited == 0) return std::nullopt;
  handle.ended = true;
  if (waited < 0) return "ended";  // reaped by someone else
  if (WIFEXITED(status)) return "exit status " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) {
    const char* name = ::strsignal(WTERMSIG(status));
    return "signal " + std::to_string(WTERMSIG(status)) + (name ? std::string(" (") + name + ")" : "");
  }
  return "ended";
}

void killProcess(const ProcessHandle& handle) {
  // Only a real process id: 0 and negative ids would reach our own group or
  // every process. An ended process was reaped, and its id may belong to
  // another one now. Until it is reaped, neither its id nor its group's can.
  if (handle.id <= 0 || handle.ended) return;
  const pid_t pid = static_cast<pid_t>(handle.id);
  ::kill(-pid, SIGKILL);  // the group it leads
  ::kill(pid, SIGKILL);   // and the process, should it have left the group
}

}  // namespace platform
