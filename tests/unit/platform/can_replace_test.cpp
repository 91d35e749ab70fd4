// The check made before a run that its reports can be written: it meets
// the failures that writing them would, and leaves nothing behind.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/files.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using testing::IsEmpty;
using testing::StartsWith;

TEST(CheckCanReplace, PassesWhereTheReportCanBeWrittenAndLeavesNothing) {
  testsupport::TempDir dir;
  const std::string target = dir.file("report.html");
  EXPECT_TRUE(platform::checkCanReplace(target).ok());
  EXPECT_TRUE(fs::is_empty(dir.path()));
  // An earlier report does not stand in the way, and is left as it was.
  testsupport::writeTextFile(target, "earlier");
  EXPECT_TRUE(platform::checkCanReplace(target).ok());
  EXPECT_EQ(testsupport::readTextFile(target), "earlier");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

TEST(CheckCanReplace, AMissingFolderFailsAsWritingWould) {
  testsupport::TempDir dir;
  const std::string target = dir.file("reports/run.xml");
  const common::Status checked = platform::checkCanReplace(target);
  ASSERT_FALSE(checked.ok());
  EXPECT_EQ(checked.error().kind, common::ErrorKind::kNotFound);
  std::unique_ptr<platform::ReplaceError> written = platform::replaceFileAtomically(target, "x", 0666);
  ASSERT_NE(written, nullptr);
  EXPECT_EQ(checked.message(), written->message);
  EXPECT_THAT(checked.message(), StartsWith("open " + target + ": "));
}

TEST(CheckCanReplace, AFileWhereTheFolderShouldBeFails) {
  testsupport::TempDir dir;
  testsupport::writeTextFile(dir.file("reports"), "not a folder");
  EXPECT_FALSE(platform::checkCanReplace(dir.file("reports/run.xml")).ok());
}

}  // namespace
