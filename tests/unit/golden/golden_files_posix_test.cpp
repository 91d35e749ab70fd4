// Golden files and POSIX resources: file size limits, permissions and modes.
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "golden_files_fixture.h"

namespace golden {
namespace {

namespace fs = std::filesystem;
using golden_test::exampleResponse;
using golden_test::GoldenFilesTest;
using golden_test::GoldenUpdateFailureTest;
using testsupport::StderrCapture;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::StartsWith;

TEST_F(GoldenUpdateFailureTest, FailedWriteKeepsTheEarlierFile) {
  recordEarlier();
  // Writes past 4 KiB now fail (EFBIG), as on a full disk.
  struct rlimit savedLimit {};
  getrlimit(RLIMIT_FSIZE, &savedLimit);
  struct rlimit small = savedLimit;
  // Only the soft limit is lowered. The hard limit stays as it was, so the process may raise the
  // soft one again afterwards. The text in bigger_ is 64 KiB, far past these 4096 bytes.
  small.rlim_cur = 4096;
  // Writing past the limit raises SIGXFSZ, whose default action ends the process. Once ignored,
  // the write returns an error that the update can report.
  auto savedHandler = signal(SIGXFSZ, SIG_IGN);
  std::vector<std::string> errors;
  bool passed = true;
  {
    StderrCapture capture((temp_.path() / "stderr").string());
    // The limit holds for the whole process, so it covers just the update and is lifted before the
    // captured lines are read.
    setrlimit(RLIMIT_FSIZE, &small);
    passed = update(bigger_);
    setrlimit(RLIMIT_FSIZE, &savedLimit);
    errors = capture.lines();
  }
  signal(SIGXFSZ, savedHandler);

  EXPECT_FALSE(passed);
  EXPECT_THAT(lines(), ElementsAre("ID: T1, Status: Failure, Command: sign"));
  EXPECT_THAT(errors, ElementsAre(StartsWith("Error writing to golden file " +
                                             goldenPath("T1.golden") + ": ")));
  expectEarlierKept();
}

TEST_F(GoldenUpdateFailureTest, ReadOnlyDirectoryKeepsTheEarlierFile) {
  recordEarlier();
  // Without owner_write the directory can still be listed and its files read, but no entry can be
  // created, renamed or removed in it.
  fs::permissions(goldenDir(), fs::perms::owner_read | fs::perms::owner_exec);
  if (access(goldenDir().c_str(), W_OK) == 0) GTEST_SKIP() << "permissions are not enforced for this user";
  std::vector<std::string> errors;
  bool passed = true;
  {
    StderrCapture capture((temp_.path() / "stderr").string());
    passed = update(bigger_);
    errors = capture.lines();
  }
  fs::permissions(goldenDir(), fs::perms::owner_all);

  EXPECT_FALSE(passed);
  EXPECT_THAT(lines(), ElementsAre("ID: T1, Status: Failure, Command: sign"));
  EXPECT_THAT(errors, ElementsAre(StartsWith("Error creating golden file " +
                                             goldenPath("T1.golden") + ": ")));
  expectEarlierKept();
}

/// Golden files are 0666 before the file-creation mask, also when replaced.
class GoldenFileModeTest : public GoldenFilesTest, public ::testing::WithParamInterface<mode_t> {
 protected:
  void SetUp() override {
    // The base class creates the golden directory, so it must run before the mask changes; the
    // mask then affects only what the test itself writes.
    GoldenFilesTest::SetUp();
    savedMask_ = umask(GetParam());
  }
  void TearDown() override {
    umask(savedMask_);
    GoldenFilesTest::TearDown();
  }
  mode_t mode() const {
    struct stat info {};
    // A missing file gives 0, which equals none of the expected modes (0666, 0644 and 0600), so
    // the check fails.
    if (stat(goldenPath("T1.golden").c_str(), &info) != 0) return 0;
    return info.st_mode & 07777;
  }
  mode_t savedMask_ = 0;
};

TEST_P(GoldenFileModeTest, NewAndReplaced) {
  ASSERT_TRUE(update(json::Object{}));
  EXPECT_EQ(mode(), 0666 & ~GetParam());
  // The first update created the file and this one replaces it. Mask 022 must give 0644 both
  // times, and mask 077 must give 0600.
  ASSERT_TRUE(update(exampleResponse()));
  EXPECT_EQ(mode(), 0666 & ~GetParam());
}

INSTANTIATE_TEST_SUITE_P(GoldenFiles, GoldenFileModeTest, ::testing::Values(0, 022, 077));

}  // namespace
}  // namespace golden
