// createDirectories on every platform: each missing level made outermost
// first, whatever separators the path spells, and the error of the level
// that could not be made.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/files.h"
#include "support/native_path.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using testing::StartsWith;
using testsupport::nativePath;

struct NestedCase {
  const char* path;  ///< Under the test directory, '/' for the platform's separator.
  const char* made;  ///< The innermost directory that must exist after.
  bool slashes = false;  ///< `path` keeps its '/' as written.
};

class CreateDirectoriesTest : public testing::TestWithParam<NestedCase> {
 protected:
  testsupport::TempDir dir_;
};

TEST_P(CreateDirectoriesTest, MakesEveryMissingLevel) {
  const std::string path = dir_.file(GetParam().slashes ? GetParam().path : nativePath(GetParam().path));
  const common::Status status = platform::createDirectories(path, 0755);
  ASSERT_TRUE(status.ok()) << status.message();
  EXPECT_TRUE(fs::is_directory(dir_.path() / nativePath(GetParam().made))) << path;
  EXPECT_TRUE(platform::directoryExists(path));
  EXPECT_TRUE(platform::createDirectories(path, 0755).ok()) << "an existing directory is ok";
}

INSTANTIATE_TEST_SUITE_P(
    Directories, CreateDirectoriesTest,
    testing::Values(NestedCase{"one", "one"}, NestedCase{"a/b/c", "a/b/c"},
                    // A trailing separator belongs to no element.
                    NestedCase{"a/b/c/", "a/b/c"}, NestedCase{"a/b//", "a/b"},
                    // Repeated separators count as one.
                    NestedCase{"a//b///c", "a/b/c"},
                    // '/' separates on every platform, beside the platform's own.
                    NestedCase{"x/y/z/", "x/y/z", true}));

TEST(CreateDirectoriesErrorTest, AFileInTheWayIsTheLevelThatFails) {
  testsupport::TempDir dir;
  testsupport::writeTextFile(dir.path() / "file", "x");
  const common::Status status = platform::createDirectories(dir.file(nativePath("file/sub/deeper")), 0755);
  ASSERT_FALSE(status.ok());
  EXPECT_THAT(status.message(), StartsWith("mkdir " + dir.file("file") + ": ")) << "not a level below it";
  EXPECT_EQ(testsupport::readTextFile(dir.path() / "file"), "x");
}

TEST(CreateDirectoriesErrorTest, AFileIsNoDirectory) {
  testsupport::TempDir dir;
  testsupport::writeTextFile(dir.path() / "file", "x");
  EXPECT_FALSE(platform::directoryExists(dir.file("file")));
  EXPECT_FALSE(platform::directoryExists(dir.file("absent")));
  const common::Status status = platform::createDirectories(dir.file("file"), 0755);
  ASSERT_FALSE(status.ok());
  EXPECT_THAT(status.message(), StartsWith("mkdir " + dir.file("file") + ": "));
}

}  // namespace
