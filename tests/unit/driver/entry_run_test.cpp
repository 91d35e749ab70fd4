// Where a catalogue entry's signed output files go.
#include "driver/entry_run.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

TEST(EntryOutputDirTest, IsTheEntrysOwnDirectoryMadeWithItsParentsElseTheRunsSignedFilesDirectory) {
  testsupport::TempDir dir;
  config::RunSettings settings;
  settings.signedFilesDir = (dir.path() / "signed").string();
  const struct {
    const char* name;
    std::string outputDir;  // the entry's
    std::string expected;
  } cases[] = {
      {"none given", "", settings.signedFilesDir},
      {"its own, made with its parents", (dir.path() / "a" / "b" / "c").string(), (dir.path() / "a" / "b" / "c").string()},
      {"its own, already there", dir.path().string(), dir.path().string()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    driver::TestMessage message;
    message.OutputDir = c.outputDir;
    EXPECT_EQ(driver::entryOutputDir(message, settings), c.expected);
    // Skipped for the first case, whose directory must not exist.
    if (!c.outputDir.empty()) {
      EXPECT_TRUE(fs::is_directory(c.expected));
    }
  }
  // Checked after the loop, so it covers the case that returned this path: the path is handed out
  // without being created.
  EXPECT_FALSE(fs::exists(settings.signedFilesDir)) << "the run makes its own directory, not the entry";
}

}  // namespace
