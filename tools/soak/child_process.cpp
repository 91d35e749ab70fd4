/*
 * Starts a program with fork and execve, its standard streams redirected, then polls it about
 * every 5 ms until it ends, the time limit passes or a signal sets the shared interrupted flag. A
 * pid from startChild has to be reaped, which both watchChild and killChild do. While polling,
 * watchChild samples /proc for open descriptors and, given a progress callback, for resident
 * memory. runChild joins start and watch, and turns the outcome into a Status.
 */
#include "child_process.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <thread>

extern char** environ;

namespace soak {
namespace {

using Clock = std::chrono::steady_clock;
constexpr std::chrono::milliseconds kSampleInterval{5};

void onInterrupt(int) { interrupted = 1; }

/// Points `fd` at `path` (created or emptied for writing); false on failure.
bool redirect(int fd, const std::string& path, bool writing) {
  // With an empty path, input is at its end at once and output is discarded.
  const char* target = path.empty() ? "/dev/null" : path.c_str();
  int flags = writing ? O_WRONLY | O_CREAT | O_TRUNC : O_RDONLY;
  int opened = open(target, flags, 0644);
  if (opened < 0) return false;
  bool ok = dup2(opened, fd) >= 0;
  close(opened);
  return ok;
}

/// The entries of /proc/PID/fd: the descriptor numbers and what they point to.
std::vector<std::string> openDescriptors(pid_t pid, bool withTargets, bool& readable) {
  std::vector<std::string> found;
  const std::string directory = "/proc/" + std::to_string(pid) + "/fd";
  DIR* dir = opendir(directory.c_str());
  // Lets the caller tell a directory that could not be opened from a process with no descriptors.
  readable = dir != nullptr;
  if (dir == nullptr) return found;
  while (dirent* entry = readdir(dir)) {
    if (entry->d_name[0] == '.') continue;
    std::string item = entry->d_name;
    if (withTargets) {
      char target[512];
      // readlink adds no terminator, so the string is built from the returned length.
      ssize_t n = readlink((directory + "/" + item).c_str(), target, sizeof target - 1);
      item +=
          " -> " + (n < 0 ? std::string("?") : std::string(target, static_cast<std::size_t>(n)));
    }
    found.push_back(std::move(item));
  }
  closedir(dir);
  return found;
}

/// The child's resident memory now, from /proc/PID/statm; -1 when it cannot be read.
long residentKiB(pid_t pid) {
  const std::string path = "/proc/" + std::to_string(pid) + "/statm";
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  char text[128];
  const ssize_t n = read(fd, text, sizeof text - 1);
  close(fd);
  if (n <= 0) return -1;
  text[n] = '\0';
  long size = 0, resident = 0;
  if (std::sscanf(text, "%ld %ld", &size, &resident) != 2) return -1;
  // statm counts pages: with 4096-byte pages, 250 resident pages give 250 * 4 = 1000 KiB.
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// exitStatus holds the signal number when exited is false, so read exited first.
void recordEnd(ChildRun& run, int status, const rusage& usage) {
  run.exited = WIFEXITED(status);
  run.exitStatus = run.exited ? WEXITSTATUS(status) : WTERMSIG(status);
  run.peakRssKiB = usage.ru_maxrss;
}

}  // namespace

volatile std::sig_atomic_t interrupted = 0;

void installInterruptHandler() {
  struct sigaction action {};
  action.sa_handler = onInterrupt;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

common::Result<pid_t> startChild(const ChildCommand& command) {
  auto name = [](const std::string& entry) { return entry.substr(0, entry.find('=')); };
  std::vector<std::string> environment;
  for (char** e = environ; *e != nullptr; ++e) {
    std::string entry(*e);
    bool replaced = false;
    // An added variable replaces the inherited one of the same name: with "A=2" added, an
    // inherited "A=1" is dropped.
    for (const std::string& added : command.environment) replaced |= name(added) == name(entry);
    if (!replaced) environment.push_back(std::move(entry));
  }
  environment.insert(environment.end(), command.environment.begin(), command.environment.end());
  std::vector<char*> argv{const_cast<char*>(command.program.c_str())};
  for (const std::string& arg : command.args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  // The pointers are taken only once environment has stopped growing, since a reallocation would
  // leave them dangling.
  std::vector<char*> envp;
  for (std::string& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);

  const pid_t parent = getpid();
  pid_t pid = fork();
  if (pid < 0) return common::Error{"cannot start " + command.program + ": " + std::strerror(errno)};
  if (pid == 0) {
    // The kernel kills the child if its parent dies. A parent already gone before this call would
    // send no signal, hence the getppid check after it.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) _exit(126);
    // execve keeps ignored signals ignored, so the defaults are restored for the new program.
    signal(SIGINT, SIG_DFL);
    signal(SIGTERM, SIG_DFL);
    signal(SIGPIPE, SIG_DFL);
    if (!redirect(0, "", false) || !redirect(1, command.outputFile, true) ||
        !redirect(2, command.errorFile, true)) {
      _exit(126);
    }
    if (!command.directory.empty() && chdir(command.directory.c_str()) != 0) _exit(126);
    execve(command.program.c_str(), argv.data(), envp.data());
    // Reached only when execve fails. The caller still gets a valid pid and sees the failure later
    // as exit status 127, or 126 when the setup before it failed.
    _exit(127);
  }
  return pid;
}

ChildRun watchChild(pid_t pid, std::chrono::seconds limit, const Progress& progress) {
  ChildRun run;
  const Clock::time_point start = Clock::now();
  for (;;) {
    int status = 0;
    rusage usage{};
    // WNOHANG makes this return 0 while the child runs. Only this branch sets ended, so a child
    // killed below is reaped and recorded but keeps ended false.
    if (wait4(pid, &status, WNOHANG, &usage) == pid) {
      run.ended = true;
      recordEnd(run, status, usage);
      break;
    }
    if (interrupted || Clock::now() - start > limit) {
      kill(pid, SIGKILL);
      if (wait4(pid, &status, 0, &usage) == pid) recordEnd(run, status, usage);
      break;
    }
    if (progress) {
      // The tests done first: the memory read after them holds all they left.
      const std::uint64_t done = progress();
      const long rss = residentKiB(pid);
      if (rss >= 0) run.memory.push_back({done, rss});
    }
    bool readable = false;
    std::vector<std::string> open = openDescriptors(pid, false, readable);
    if (readable) {
      ++run.samples;
      if (static_cast<int>(open.size()) > run.maxDescriptors) {
        // A new maximum triggers a second listing with link targets, which spares the other
        // samples the readlink calls. The child runs on in between, so the list may differ from
        // the count.
        run.maxDescriptors = static_cast<int>(open.size());
        run.descriptorsAtMax = openDescriptors(pid, true, readable);
      }
    }
    std::this_thread::sleep_for(kSampleInterval);
  }
  run.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  return run;
}

void killChild(pid_t pid) {
  kill(pid, SIGKILL);
  int status = 0;
  // Waits for the killed child so that it does not stay a zombie.
  waitpid(pid, &status, 0);
}

common::Status runChild(const ChildCommand& command, std::chrono::seconds limit) {
  common::Result<pid_t> pid = startChild(command);
  if (!pid.ok()) return pid.error();
  ChildRun run = watchChild(pid.value(), limit);
  const std::string& program = command.program;
  // ended is tested before exited, because a child killed by watchChild also has exited false and
  // would otherwise be reported as a plain signal death.
  if (!run.ended) {
    return common::Error{program + " did not finish within " + std::to_string(limit.count()) + " s"};
  }
  if (!run.exited) {
    return common::Error{program + " was killed by signal " + std::to_string(run.exitStatus)};
  }
  if (run.exitStatus != 0) {
    return common::Error{program + " exited with " + std::to_string(run.exitStatus)};
  }
  return common::Status::Ok();
}

}  // namespace soak
