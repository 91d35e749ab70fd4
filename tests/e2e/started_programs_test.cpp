// The programs the tests start meet signals as they would when started from
// a plain shell, whatever this test process inherited: nohup ignores SIGHUP,
// a CI runner may ignore SIGINT or SIGTERM or block signals. A test that
// sends a signal, or closes a pipe, must see that signal's usual effect.
#include <pthread.h>
#include <signal.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/subprocess.h"

namespace {

using testing::ElementsAre;

/// While it lives, this process ignores SIGHUP, SIGINT, SIGTERM and SIGPIPE
/// and this thread blocks SIGUSR1, as under nohup or a careless CI runner.
class CarelessParent {
 public:
  CarelessParent() {
    for (int i = 0; i < kCount; ++i) ::sigaction(kIgnored[i], &ignore(), &saved_[i]);
    sigset_t blocked;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGUSR1);
    ::pthread_sigmask(SIG_BLOCK, &blocked, &savedMask_);
  }
  ~CarelessParent() {
    ::pthread_sigmask(SIG_SETMASK, &savedMask_, nullptr);
    for (int i = 0; i < kCount; ++i) ::sigaction(kIgnored[i], &saved_[i], nullptr);
  }
  CarelessParent(const CarelessParent&) = delete;
  CarelessParent& operator=(const CarelessParent&) = delete;

 private:
  static constexpr int kIgnored[] = {SIGHUP, SIGINT, SIGTERM, SIGPIPE};
  static constexpr int kCount = sizeof kIgnored / sizeof kIgnored[0];
  static const struct sigaction& ignore() {
    static const struct sigaction action = [] {
      struct sigaction made {};
      made.sa_handler = SIG_IGN;
      sigemptyset(&made.sa_mask);
      return made;
    }();
    return action;
  }
  struct sigaction saved_[kCount] {};
  sigset_t savedMask_{};
};

/// The blocked and ignored signal sets of a program started with `options`.
std::vector<std::string> signalSetsOfAChild(const testsupport::RunOptions& options = {}) {
  return testsupport::splitLines(
      testsupport::runProcess("/bin/grep", {"-E", "^Sig(Blk|Ign):", "/proc/self/status"}, options).out);
}

TEST(StartedProgramsTest, BlockAndIgnoreNoSignalWhateverTheTestsInherited) {
  CarelessParent parent;
  EXPECT_THAT(signalSetsOfAChild(), ElementsAre("SigBlk:\t0000000000000000", "SigIgn:\t0000000000000000"));

  testsupport::RunOptions ignoringChildren;
  ignoringChildren.ignoredSignals = {SIGCHLD};  // what a test asks for still holds
  EXPECT_THAT(signalSetsOfAChild(ignoringChildren),
              ElementsAre("SigBlk:\t0000000000000000", "SigIgn:\t0000000000010000"));
}

TEST(StartedProgramsTest, EndAtTheSignalsTheTestsSendEvenWhereTheTestsIgnoreThem) {
  CarelessParent parent;
  // A shell cannot catch again what it was started ignoring: it would live on.
  for (const int signal : {SIGHUP, SIGINT, SIGTERM}) {
    SCOPED_TRACE(signal);
    const auto outcome = testsupport::runProcess(
        "/bin/sh", {"-c", "kill -" + std::to_string(signal) + " $$; echo survived"});
    EXPECT_EQ(outcome.exitStatus, 128 + signal) << outcome.out;
  }
}

}  // namespace
