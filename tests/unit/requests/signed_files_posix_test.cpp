// Signed output files and POSIX file permissions.
#include <sys/stat.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "signed_files_fixture.h"

namespace requests {
namespace {

namespace fs = std::filesystem;
using requests_test::SignedFilesTest;
using requests_test::withList;
using requests_test::withSignature;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::StartsWith;

TEST_F(SignedFilesTest, ReadOnlyDirectoryFailsEveryFile) {
  // Without the owner's write bit no new entry can be made in the directory, while read and
  // execute still let it be listed.
  fs::permissions(temp_.path(), fs::perms::owner_read | fs::perms::owner_exec);
  // Root passes this check whatever the mode bits say; its writes would succeed and there would be
  // no failure to count.
  if (access(dir().c_str(), W_OK) == 0) GTEST_SKIP() << "permissions are not enforced for this user";
  const int unwritten = save(withList({"a"}, withSignature("Zm9v")), "sign", "pdf");
  fs::permissions(temp_.path(), fs::perms::owner_all);
  // The list element and the single signature are written separately, so each counts as one
  // failure.
  EXPECT_EQ(unwritten, 2);

  EXPECT_THAT(files(), IsEmpty());
  EXPECT_THAT(lines(), ElementsAre(StartsWith("Error writing signed file for message ID T1: "),
                                   StartsWith("Error writing signed file for message ID T1: ")));
}

/// Signed output files are 0644 before the file-creation mask.
class SignedFileModeTest : public SignedFilesTest, public ::testing::WithParamInterface<mode_t> {
 protected:
  // The mask belongs to the whole process, so the old one is kept and put back in TearDown;
  // otherwise later tests would create their files under this one's mask.
  void SetUp() override { savedMask_ = umask(GetParam()); }
  void TearDown() override { umask(savedMask_); }
  mode_t savedMask_ = 0;
};

TEST_P(SignedFileModeTest, ListAndSingleFiles) {
  save(withList({"a"}, withSignature("Zm9v")), "sign", "pdf");
  // Masks 022 and 0 both leave 0644, and 077 leaves 0600. Mask 0 is the telling case, since files
  // asked for as 0666 would show it there.
  const mode_t expected = 0644 & ~GetParam();
  for (const char* name : {"T1-0.p7s", "T1.pdf"}) {
    struct stat info {};
    ASSERT_EQ(stat(path(name).c_str(), &info), 0) << name;
    // The mask 07777 drops the file type bits that st_mode also carries.
    EXPECT_EQ(info.st_mode & 07777, expected) << name;
  }
}

INSTANTIATE_TEST_SUITE_P(SignedFiles, SignedFileModeTest, ::testing::Values(022, 0, 077));

}  // namespace
}  // namespace requests
