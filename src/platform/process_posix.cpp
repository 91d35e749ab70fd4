#include "platform/process.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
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

/// The parts of one posix_spawn call, released on every path.
class SpawnSetup {
 public:
  SpawnSetup() {
    ::posix_spawn_file_actions_init(&actions_);
    ::posix_spawnattr_init(&attributes_);
  }
  ~SpawnSetup() {
    ::posix_spawn_file_actions_destroy(&actions_);
    ::posix_spawnattr_destroy(&attributes_);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;

  posix_spawn_file_actions_t actions_;
  posix_spawnattr_t attributes_;
};

/// Starts `executable` (`program` as named by the caller) with standard input
/// from the null device, standard output and error output on `outputFd` (or
/// ours when it is -1), in `workingDirectory` (or ours when empty), with no
/// other descriptor of ours, no blocked signals, and SIGPIPE and SIGXFSZ at
/// their defaults even if we ignore them.
common::Result<pid_t> spawn(const std::string& executable, const std::string& program,
                            const std::vector<std::string>& args, const std::string& workingDirectory,
                            int outputFd) {
  SpawnSetup setup;
  if (outputFd >= 0) {
    ::posix_spawn_file_actions_adddup2(&setup.actions_, outputFd, STDOUT_FILENO);
    ::posix_spawn_file_actions_adddup2(&setup.actions_, outputFd, STDERR_FILENO);
  }
  ::posix_spawn_file_actions_addopen(&setup.actions_, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  if (!workingDirectory.empty()) {
    ::posix_spawn_file_actions_addchdir_np(&setup.actions_, workingDirectory.c_str());
  }
  ::posix_spawn_file_actions_addclosefrom_np(&setup.actions_, STDERR_FILENO + 1);

  sigset_t noSignals;
  sigemptyset(&noSignals);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  sigaddset(&defaults, SIGXFSZ);
  ::posix_spawnattr_setsigmask(&setup.attributes_, &noSignals);
  ::posix_spawnattr_setsigdefault(&setup.attributes_, &defaults);
  ::posix_spawnattr_setflags(&setup.attributes_, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);

  pid_t pid = -1;
  const int error = ::posix_spawn(&pid, executable.c_str(), &setup.actions_, &setup.attributes_,
                                  argv.data(), environ);
  if (error != 0) {
    // Name the working directory when it is what failed.
    struct stat info;
    if (!workingDirectory.empty() && ::stat(workingDirectory.c_str(), &info) != 0) {
      return common::Error{"chdir " + workingDirectory + ": " + errorText(errno)};
    }
    return common::Error{"fork/exec " + executable + ": " + errorText(error)};
  }
  return pid;
}

}  // namespace

common::Result<ProcessHandle> startProcess(const LaunchRequest& request) {
  common::Result<std::string> executable = findExecutable(request.program);
  if (!executable.ok()) return executable.error();
  common::Result<pid_t> pid = spawn(executable.value(), request.program, request.args, request.workingDirectory,
                                    static_cast<int>(request.outputHandle));
  if (!pid.ok()) return pid.error();
  return ProcessHandle{static_cast<long>(pid.value())};
}

namespace {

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
  common::Result<pid_t> pid = spawn(executable.value(), program, args, "", pipeEnds[1]);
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
  // Only a real process id: 0 and negative ids would reach whole process groups.
  // An ended process was reaped, and its id may belong to another one now.
  if (handle.id <= 0 || handle.ended) return;
  ::kill(static_cast<pid_t>(handle.id), SIGKILL);
}

}  // namespace platform
