/*
 * Checks the search for golden files that no test entry uses, and the warning built from its
 * result. The first test lays out a directory with golden files, received files and a plain text
 * file, then compares the paths found for different lists of ids. The second passes made-up paths
 * to the warning and checks where the list is cut short.
 */
#include "driver/unused_golden.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/native_path.h"
#include "support/temp_dir.h"

namespace {

using testing::ElementsAre;

// Entries with nothing but their ids set, which is all these cases vary.
std::vector<driver::TestMessage> entries(const std::vector<std::string>& ids) {
  std::vector<driver::TestMessage> messages;
  for (const std::string& id : ids) {
    driver::TestMessage message;
    message.ID = id;
    messages.push_back(message);
  }
  return messages;
}

// Only names ending in .golden count, so the .received files and notes.txt are not reported. An id
// without a golden file, such as C or never-recorded, is no error. ElementsAre also fixes the
// order of the result: b, old, sub/gone.
TEST(UnusedGoldenFilesTest, NamesTheGoldenFilesOfNoEntry) {
  testsupport::TempDir dir;
  config::RunSettings settings;
  settings.goldenFilesDir = dir.file("golden_files");
  // (No two names differ only in case: Windows would take them for one file.)
  for (const char* name : {"A.golden", "old.golden", "sub/B.golden", "sub/gone.golden", "C.golden.received",
                           "gone.golden.received", "notes.txt", "b.golden"}) {
    testsupport::writeTextFile(dir.path() / "golden_files" / name, "{}\n");
  }
  // Expected paths go through nativePath because separators differ between platforms.
  auto path = [&](const std::string& name) { return testsupport::nativePath(settings.goldenFilesDir + "/" + name); };
  // An id is matched through its golden file's path, so "x/../A" uses A.golden.
  EXPECT_THAT(driver::unusedGoldenFiles(settings, entries({"x/../A", "sub/B", "C", "never-recorded"})),
              ElementsAre(path("b.golden"), path("old.golden"), path("sub/gone.golden")));
  // These five ids cover the five .golden files, including the one in sub, so nothing is left
  // over.
  EXPECT_THAT(driver::unusedGoldenFiles(settings, entries({"A", "b", "old", "sub/B", "sub/gone"})), ElementsAre());

  // A directory that does not exist gives an empty result, not a failure.
  settings.goldenFilesDir = dir.file("absent");
  EXPECT_THAT(driver::unusedGoldenFiles(settings, entries({"A"})), ElementsAre());
}

// No paths give an empty text, so there is nothing to print. Twenty paths are listed in full; with
// 21 the text ends in "and 1 more", with 23 in "and 3 more".
TEST(UnusedGoldenFilesTest, TheWarningNamesAtMostTwenty) {
  EXPECT_EQ(driver::unusedGoldenWarning({}), "");
  EXPECT_EQ(driver::unusedGoldenWarning({"g/a.golden"}), "Warning: golden files that no test uses: g/a.golden");
  std::vector<std::string> paths;
  std::string twenty;
  for (int i = 1; i <= 23; ++i) {
    paths.push_back("p" + std::to_string(i));
    // Builds "p1, p2, ..., p20"; paths 21 to 23 go into the list but not into the expected text.
    if (i <= 20) twenty += (i > 1 ? ", p" : "p") + std::to_string(i);
  }
  EXPECT_EQ(driver::unusedGoldenWarning(std::vector<std::string>(paths.begin(), paths.begin() + 20)),
            "Warning: golden files that no test uses: " + twenty);
  EXPECT_EQ(driver::unusedGoldenWarning(std::vector<std::string>(paths.begin(), paths.begin() + 21)),
            "Warning: golden files that no test uses: " + twenty + " and 1 more");
  EXPECT_EQ(driver::unusedGoldenWarning(paths), "Warning: golden files that no test uses: " + twenty + " and 3 more");
}

}  // namespace
