/*
 * Forks a child onto two pipes, executes the program there and gathers its output and exit status
 * in one polling loop. The loop alternates between checking whether the child has ended and
 * reading whichever pipe has data, so neither pipe can fill up and block the program while the
 * other is drained. One deadline serves two phases: the caller's timeout first, then a short grace
 * period once the child is reaped. The `printed` sink, when set, is fed inside the loop and ended
 * before either return.
 */
#include "support/subprocess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>

#include "support/child_signals_posix.h"

extern char** environ;

namespace testsupport {
namespace {

// Names are compared up to the first '='. With "TZ=UTC" in `extra`, an inherited "TZ=CET" is left
// out and the new entry appended, so the program sees the name once.
std::vector<std::string> mergedEnvironment(const std::vector<std::string>& extra) {
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    std::string entry(*e);
    std::string name = entry.substr(0, entry.find('='));
    bool replaced = false;
    for (const auto& x : extra) replaced |= x.substr(0, x.find('=')) == name;
    if (!replaced) env.push_back(entry);
  }
  env.insert(env.end(), extra.begin(), extra.end());
  return env;
}

}  // namespace

ProcessOutcome runProcess(const std::string& program, const std::vector<std::string>& args,
                          const RunOptions& options) {
  ProcessOutcome outcome;
  int outPipe[2], errPipe[2];
  if (pipe2(outPipe, O_CLOEXEC) != 0 || pipe2(errPipe, O_CLOEXEC) != 0) {
    if (options.printed) options.printed->end();
    return outcome;
  }
  // Built before the fork, so the child need not allocate for it. `argv` and `envp` only point
  // into `program`, `args` and `env`, which must stay unchanged until execve.
  std::vector<std::string> env = mergedEnvironment(options.extraEnvironment);
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);

  pid_t pid = fork();
  if (pid == 0) {
    int devnull = open("/dev/null", O_RDONLY);
    dup2(devnull, 0);
    dup2(outPipe[1], 1);
    dup2(errPipe[1], 2);
    if (!options.workingDirectory.empty() && chdir(options.workingDirectory.c_str()) != 0) _exit(126);
    giveSignalsTheirDefaults();
    // Must follow the reset to defaults, which would undo it; an ignored signal stays ignored
    // across execve.
    for (int signal : options.ignoredSignals) ::signal(signal, SIG_IGN);
    if (options.addressSpaceLimitMiB > 0) {
      const rlim_t limit = static_cast<rlim_t>(options.addressSpaceLimitMiB) * 1024 * 1024;
      rlimit addressSpace{limit, limit};
      setrlimit(RLIMIT_AS, &addressSpace);
    }
    execve(program.c_str(), argv.data(), envp.data());
    _exit(127);
  }
  // While the parent holds a write end, reading that pipe never reports end of file.
  close(outPipe[1]);
  close(errPipe[1]);
  if (pid > 0 && options.onStarted) options.onStarted(pid);
  using Clock = std::chrono::steady_clock;
  auto deadline = Clock::now() + std::chrono::seconds(options.timeoutSeconds);
  pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
  int open = 2;
  bool killed = false;
  bool reaped = false;
  int status = 0;
  rusage usage{};
  char buffer[65536];
  while (open > 0) {
    if (!reaped && wait4(pid, &status, WNOHANG, &usage) == pid) {
      reaped = true;
      // A grandchild (a signer the program started) may still hold the pipes:
      // read what is left for a moment, then stop.
      deadline = std::min(deadline, Clock::now() + std::chrono::seconds(2));
    }
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) {
      if (reaped) break;
      kill(pid, SIGKILL);
      killed = true;
      wait4(pid, &status, 0, &usage);
      reaped = true;
      deadline = Clock::now() + std::chrono::seconds(2);
      continue;
    }
    // Waits at most 100 ms, so that the child's end is noticed even when both pipes stay silent.
    if (poll(fds, 2, static_cast<int>(std::min<long long>(left, 100))) < 0) break;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n <= 0) {
        close(fds[i].fd);
        // poll skips negative descriptors, so the closed pipe drops out while the other is still
        // read.
        fds[i].fd = -1;
        --open;
      } else {
        (i == 0 ? outcome.out : outcome.err).append(buffer, static_cast<size_t>(n));
        if (i == 0 && options.printed) options.printed->append(std::string_view(buffer, static_cast<size_t>(n)));
      }
    }
  }
  for (auto& fd : fds) {
    if (fd.fd >= 0) close(fd.fd);
  }
  if (options.printed) options.printed->end();
  if (!reaped) wait4(pid, &status, 0, &usage);
  outcome.peakResidentKiB = usage.ru_maxrss;
  // An exit with 3 gives 3; a death by SIGKILL (9), as after the timeout, gives 137.
  outcome.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  if (killed) outcome.err += "\n[test support: killed after timeout]\n";
  return outcome;
}

}  // namespace testsupport
