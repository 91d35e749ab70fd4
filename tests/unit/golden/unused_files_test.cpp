/*
 * Checks the two halves of a report on leftover golden files: finding the .golden files under a
 * directory that no given id leads to, and turning a list of paths into one line of warning text.
 * The first test builds a small tree in a temporary directory and varies the ids. The second
 * touches no files and passes made-up paths.
 */
#include "golden/unused_files.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "support/native_path.h"
#include "support/temp_dir.h"

namespace {

using testing::ElementsAre;

using Ids = std::vector<std::string_view>;

TEST(UnusedGoldenFilesTest, NamesTheGoldenFilesOfNoEntry) {
  testsupport::TempDir dir;
  std::string goldenDir = dir.file("golden_files");
  // (No two names differ only in case: Windows would take them for one file.)
  for (const char* name : {"A.golden", "old.golden", "sub/B.golden", "sub/gone.golden", "C.golden.received",
                           "gone.golden.received", "notes.txt", "b.golden"}) {
    testsupport::writeTextFile(dir.path() / "golden_files" / name, "{}\n");
  }
  auto path = [&](const std::string& name) { return testsupport::nativePath(goldenDir + "/" + name); };
  // An id is matched through its golden file's path, so "x/../A" uses A.golden.
  EXPECT_THAT(golden::unusedGoldenFiles(goldenDir, Ids{"x/../A", "sub/B", "C", "never-recorded"}),
              ElementsAre(path("b.golden"), path("old.golden"), path("sub/gone.golden")));
  // These ids cover all five .golden files; the two .received files and notes.txt remain, and none
  // of them is reported.
  EXPECT_THAT(golden::unusedGoldenFiles(goldenDir, Ids{"A", "b", "old", "sub/B", "sub/gone"}), ElementsAre());

  // A directory that does not exist gives an empty list.
  EXPECT_THAT(golden::unusedGoldenFiles(dir.file("absent"), Ids{"A"}), ElementsAre());
}

TEST(UnusedGoldenFilesTest, TheWarningNamesAtMostTwenty) {
  EXPECT_EQ(golden::unusedGoldenWarning({}), "");
  EXPECT_EQ(golden::unusedGoldenWarning({"g/a.golden"}), "Warning: golden files that no test uses: g/a.golden");
  std::vector<std::string> paths;
  std::string twenty;
  for (int i = 1; i <= 23; ++i) {
    paths.push_back("p" + std::to_string(i));
    if (i <= 20) twenty += (i > 1 ? ", p" : "p") + std::to_string(i);
  }
  // Exactly twenty paths are all named, so no count follows.
  EXPECT_EQ(golden::unusedGoldenWarning(std::vector<std::string>(paths.begin(), paths.begin() + 20)),
            "Warning: golden files that no test uses: " + twenty);
  // Paths past the twentieth are counted: 21 - 20 gives 1, and 23 below gives 3.
  EXPECT_EQ(golden::unusedGoldenWarning(std::vector<std::string>(paths.begin(), paths.begin() + 21)),
            "Warning: golden files that no test uses: " + twenty + " and 1 more");
  EXPECT_EQ(golden::unusedGoldenWarning(paths), "Warning: golden files that no test uses: " + twenty + " and 3 more");
}

}  // namespace
