/*
 * Runs listDirectory on real directories made in a TempDir, checking which entries it names, which
 * it marks as directories and how it fails. Successful listings go through `listed`, which sorts
 * them because a file system may return entries in any order. The failure tests call listDirectory
 * directly to look at the error.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "platform/files.h"
#include "support/temp_dir.h"

namespace {

using testing::ElementsAre;
using testing::Pair;

/// The entries of `path` sorted by name, as (name, is a directory).
std::vector<std::pair<std::string, bool>> listed(const std::string& path) {
  common::Result<std::vector<platform::DirectoryEntry>> entries = platform::listDirectory(path);
  EXPECT_TRUE(entries.ok()) << entries.message();
  std::vector<std::pair<std::string, bool>> names;
  // The EXPECT above does not end the function, so a failed listing has to leave before value() is
  // called.
  if (!entries.ok()) return names;
  for (const platform::DirectoryEntry& entry : entries.value()) names.emplace_back(entry.name, entry.isDirectory);
  std::sort(names.begin(), names.end());
  return names;
}

TEST(ListDirectoryTest, NamesFilesAndDirectoriesButNotTheDots) {
  testsupport::TempDir dir;
  testsupport::writeTextFile(dir.path() / "b.golden", "b");
  // The listing names `sub` but not this file inside it, since it covers one level.
  testsupport::writeTextFile(dir.path() / "sub" / "c.golden", "c");
  testsupport::writeTextFile(dir.path() / std::filesystem::path(u8"caf\u00e9.golden"), "d");  // UTF-8 on Windows too
  std::filesystem::create_directory(dir.path() / "empty");
  EXPECT_THAT(listed(dir.path().string()),
              ElementsAre(Pair("b.golden", false), Pair("caf\xC3\xA9.golden", false), Pair("empty", true),
                          Pair("sub", true)));
  EXPECT_THAT(listed(dir.file("empty")), ElementsAre());
}

TEST(ListDirectoryTest, AMissingDirectoryIsNotFound) {
  testsupport::TempDir dir;
  // A missing last element and a missing parent must give the same kind of error.
  for (const std::string& path : {dir.file("absent"), dir.file("absent/deeper")}) {
    SCOPED_TRACE(path);
    common::Result<std::vector<platform::DirectoryEntry>> entries = platform::listDirectory(path);
    ASSERT_FALSE(entries.ok());
    EXPECT_EQ(entries.kind(), common::ErrorKind::kNotFound);
    EXPECT_NE(entries.message().find(path), std::string::npos) << entries.message();
  }
}

TEST(ListDirectoryTest, AFileIsNoDirectory) {
  testsupport::TempDir dir;
  testsupport::writeTextFile(dir.path() / "plain", "x");
  common::Result<std::vector<platform::DirectoryEntry>> entries = platform::listDirectory(dir.file("plain"));
  // The kind of error is left open here; the message must still name the path.
  ASSERT_FALSE(entries.ok());
  EXPECT_NE(entries.message().find(dir.file("plain")), std::string::npos) << entries.message();
}

}  // namespace
