#include "support/child_signals_posix.h"

#include <signal.h>

namespace testsupport {

void giveSignalsTheirDefaults() {
  struct sigaction defaults {};
  defaults.sa_handler = SIG_DFL;
  ::sigemptyset(&defaults.sa_mask);
  // SIGKILL, SIGSTOP and the C library's own real-time signals refuse; they
  // are at their defaults anyway.
  for (int signal = 1; signal < NSIG; ++signal) ::sigaction(signal, &defaults, nullptr);
  sigset_t none;
  ::sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
}

}  // namespace testsupport
