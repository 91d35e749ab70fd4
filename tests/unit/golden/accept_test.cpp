/*
 * Checks the accepting of received files as new golden files, for the ids that a regular
 * expression matches. Each test writes a small golden directory, runs the command on it and
 * compares the return value, the console lines, the error output and, where files matter, the
 * whole directory afterwards. The console and the errors go to separate memory sinks, which live
 * as long as the test and have to be cleared by tests that loop over cases.
 */
#include "golden/accept.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/memory_sink.h"
#include "support/native_path.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using testing::ElementsAre;
using testing::IsEmpty;
using testing::StartsWith;
using Files = std::map<std::string, std::string>;

/// A golden directory, the console and the error output in memory.
class AcceptGoldenTest : public testing::Test {
 protected:
  // A name may contain a slash, which puts the file in a subdirectory.
  void put(const std::string& name, const std::string& content) {
    testsupport::writeTextFile(dir_.path() / "golden_files" / name, content);
  }
  // Returns 0 when each matching file was accepted, and 1 when none matched or one could not be
  // replaced.
  int accept(const std::string& filter) { return golden::acceptGoldenFiles(filter, goldenDir_, console_, errors_); }
  /// Every file under the golden directory, by relative path, with its content.
  Files files() const {
    Files found;
    // Iterating over a missing directory would throw, so a missing one counts as having no files.
    if (!fs::exists(goldenDir_)) return found;
    for (const auto& entry : fs::recursive_directory_iterator(goldenDir_)) {
      // Directories are not listed themselves, but the files in them are. generic_string() gives
      // forward slashes, so the same keys work on Windows.
      if (entry.is_regular_file())
        found[entry.path().lexically_relative(goldenDir_).generic_string()] = testsupport::readTextFile(entry.path());
    }
    return found;
  }
  std::string path(const std::string& name) const { return testsupport::nativePath(goldenDir_ + "/" + name); }
  // Works on a copy, cutting off one line at a time, so the sink keeps its text. What remains
  // after the last line feed must be empty; otherwise the test fails without being stopped.
  std::vector<std::string> consoleLines() const {
    std::vector<std::string> lines;
    std::string text = console_.text;
    for (std::size_t feed; (feed = text.find('\n')) != std::string::npos; text.erase(0, feed + 1))
      lines.push_back(text.substr(0, feed));
    EXPECT_EQ(text, "") << "a line without its line feed";
    return lines;
  }

  testsupport::TempDir dir_;
  // Initialised from dir_, so it has to be declared after it.
  const std::string goldenDir_ = dir_.file("golden_files");
  testsupport::MemorySink console_, errorSink_;
  logging::LineLogger errors_{errorSink_};
};

// Accepting moves the content: the .golden file gets the new text and the .received file is gone.
// PDF-2 shows that a golden file need not exist before. XML-1 does not match the filter and keeps
// both its files.
TEST_F(AcceptGoldenTest, ReplacesEachMatchingGoldenFileWithItsReceivedFile) {
  put("PDF-1.golden", "old 1\n");
  put("PDF-1.golden.received", "new 1\n");
  put("PDF-2.golden.received", "new 2\n");  // no golden file yet
  put("XML-1.golden", "old x\n");
  put("XML-1.golden.received", "new x\n");
  put("PDF-3.golden", "kept\n");           // nothing received
  put("notes.received", "not a golden file's\n");
  EXPECT_EQ(accept("^PDF-"), 0);
  EXPECT_THAT(consoleLines(), ElementsAre("Golden file accepted: " + path("PDF-1.golden"),
                                          "Golden file accepted: " + path("PDF-2.golden"),
                                          "Accepted 2 golden files."));
  EXPECT_EQ(errorSink_.text, "");
  // Comparing the complete map also catches a file left behind or created by mistake.
  EXPECT_EQ(files(), (Files{{"PDF-1.golden", "new 1\n"},
                            {"PDF-2.golden", "new 2\n"},
                            {"PDF-3.golden", "kept\n"},
                            {"XML-1.golden", "old x\n"},
                            {"XML-1.golden.received", "new x\n"},
                            {"notes.received", "not a golden file's\n"}}));
}

// The filter is searched for within the id, and the id is the path below the golden directory
// without its suffix.
TEST_F(AcceptGoldenTest, IdsMatchAsRunMatchesThem) {
  struct Case {
    const char* filter;
    std::vector<std::string> accepted;
  };
  // The accepted ids are in the order the console must name them: A1, B.1, a, sub/T1, with
  // capitals before small letters.
  const std::vector<Case> cases = {
      {"", {"A1", "B.1", "a", "sub/T1"}},  // an empty expression matches every id
      {"1", {"A1", "B.1", "sub/T1"}},      // anywhere in the id
      {"^A1$", {"A1"}},
      {"^B\\.1$", {"B.1"}},
      {"^sub/", {"sub/T1"}},               // an id with a separator lives in a subdirectory
      {"^a$", {"a"}},                      // case counts
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.filter);
    // The previous case has used up received files and filled the console, so both are reset
    // before the files are written again.
    fs::remove_all(goldenDir_);
    console_.text.clear();
    for (const char* id : {"A1", "B.1", "a", "sub/T1"}) put(std::string(id) + ".golden.received", id);
    ASSERT_EQ(accept(c.filter), 0);
    std::vector<std::string> expected;
    for (const std::string& id : c.accepted) expected.push_back("Golden file accepted: " + path(id + ".golden"));
    // The wording does not change for a single file: "^A1$" expects "Accepted 1 golden files."
    expected.push_back("Accepted " + std::to_string(c.accepted.size()) + " golden files.");
    EXPECT_EQ(consoleLines(), expected);
  }
}

// Three ways to find nothing lead to the same message and a return value of 1. The console stays
// empty, without even a line that says 0 were accepted.
TEST_F(AcceptGoldenTest, NothingToAcceptIsAnError) {
  struct Case {
    const char* name;
    std::vector<std::string> files;
  };
  const std::vector<Case> cases = {
      {"no golden directory", {}},
      {"no received file", {"A.golden"}},
      {"no id that matches", {"B.golden.received"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // In the first case nothing is written after this, so the golden directory does not exist at
    // all when accept runs.
    fs::remove_all(goldenDir_);
    errorSink_.text.clear();
    for (const std::string& name : c.files) put(name, "x");
    EXPECT_EQ(accept("^A$"), 1);
    EXPECT_EQ(console_.text, "");
    EXPECT_THAT(errorSink_.lines(), ElementsAre("No golden file to accept matches -accept ^A$"));
  }
}

// One failure does not stop the rest: C comes after B and is still accepted. The count covers the
// successes, 2 of 3, while the return value is 1.
TEST_F(AcceptGoldenTest, AFileThatCannotBeReplacedStaysWithItsReceivedFile) {
  put("A.golden.received", "new a\n");
  // A directory that is not empty cannot be replaced by a file, which makes the failure for B
  // happen on each platform.
  put("B.golden/inside", "a directory where the golden file should be\n");
  put("B.golden.received", "new b\n");
  put("C.golden.received", "new c\n");
  EXPECT_EQ(accept(""), 1);
  EXPECT_THAT(consoleLines(), ElementsAre("Golden file accepted: " + path("A.golden"),
                                          "Golden file accepted: " + path("C.golden"),
                                          "Accepted 2 golden files."));
  // Just the start is compared, since the reason after the colon comes from the system and varies.
  EXPECT_THAT(errorSink_.lines(), ElementsAre(StartsWith("Error accepting golden file " + path("B.golden") + ": ")));
  // B keeps its received file, so it can be accepted later once the obstacle is gone.
  EXPECT_EQ(files(), (Files{{"A.golden", "new a\n"},
                            {"B.golden.received", "new b\n"},
                            {"B.golden/inside", "a directory where the golden file should be\n"},
                            {"C.golden", "new c\n"}}));
}

}  // namespace
