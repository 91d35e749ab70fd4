// Runs one command and reports what the kernel measured for it, for
// scripts/bench:
//
//   bench-run REPORT COMMAND [ARG...]
//
// The command inherits the standard streams and the working directory. Once
// it has ended, REPORT receives one line:
//   WALL_SECONDS USER_SECONDS SYSTEM_SECONDS PEAK_RSS_KIB EXIT_STATUS
// with the wall time from a monotonic clock around the run, the CPU times and
// the peak resident set size from wait4() (the command alone, and those of its
// own children that it waited for), and the exit status (128 + N when signal
// N ended it). bench-run exits with the command's exit status, or 127 when it
// could not run it.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace {

double seconds(const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; }

double now() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + t.tv_nsec / 1e9;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: bench-run REPORT COMMAND [ARG...]\n");
    return 2;
  }
  std::FILE* report = std::fopen(argv[1], "w");
  if (report == nullptr) {
    std::fprintf(stderr, "bench-run: cannot write %s: %s\n", argv[1], std::strerror(errno));
    return 127;
  }
  const double start = now();
  const pid_t child = fork();
  if (child < 0) {
    std::fprintf(stderr, "bench-run: fork: %s\n", std::strerror(errno));
    return 127;
  }
  if (child == 0) {
    std::fclose(report);
    execvp(argv[2], argv + 2);
    std::fprintf(stderr, "bench-run: cannot run %s: %s\n", argv[2], std::strerror(errno));
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  pid_t waited;
  do {
    waited = wait4(child, &status, 0, &usage);
  } while (waited < 0 && errno == EINTR);
  const double wall = now() - start;
  if (waited < 0) {
    std::fprintf(stderr, "bench-run: wait4: %s\n", std::strerror(errno));
    return 127;
  }
  const int exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  std::fprintf(report, "%.6f %.6f %.6f %ld %d\n", wall, seconds(usage.ru_utime),
               seconds(usage.ru_stime), usage.ru_maxrss, exitStatus);
  if (std::fclose(report) != 0) {
    std::fprintf(stderr, "bench-run: cannot write %s\n", argv[1]);
    return 127;
  }
  return exitStatus;
}
