// The file system on Windows: UTF-8 paths with accents, files created or
// emptied, golden files replaced atomically.
#include "platform/files.h"

#include <windows.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/wide_text_win32.h"
#include "platform/windows_file_names.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::StartsWith;

// Exercises the platform file functions against a real temporary directory and checks the results
// from two sides. Tests build UTF-8 paths with path(), call the function under test, then read the
// content back through readFile or list the directory through namesIn, which asks Windows itself.
// Because the listing does not go through the file functions, a wrongly converted name or a
// leftover temporary file shows up there. GoogleTest builds a new fixture for each test, so a test
// can state the exact content of its directory.
class FilesTest : public testing::Test {
 protected:
  /// `relative` under the test directory, as the harness writes paths (UTF-8).
  std::string path(const std::string& relative) const { return dir_.file(relative); }

  /// The names in `relative` as Windows lists them, converted to UTF-8.
  std::vector<std::string> namesIn(const std::string& relative) const {
    std::vector<std::string> names;
    WIN32_FIND_DATAW found;
    // With an empty `relative` the pattern covers the test directory itself. The wide call is
    // needed so that accented names come back whole, whatever the active code page.
    const HANDLE search = ::FindFirstFileW(platform::widen(path(relative) + "\\*").c_str(), &found);
    // A failed search yields the empty list, so a missing directory looks the same as an empty one
    // here.
    if (search == INVALID_HANDLE_VALUE) return names;
    // FindFirstFileW has already filled `found` with the first entry, so the body must run before
    // FindNextFileW overwrites it.
    do {
      const std::string name = platform::narrow(found.cFileName);
      // Windows lists these two entries for ordinary directories; left in, they would break the
      // exact matches in the tests.
      if (name != "." && name != "..") names.push_back(name);
    } while (::FindNextFileW(search, &found));
    ::FindClose(search);
    return names;
  }

  testsupport::TempDir dir_;
};

TEST_F(FilesTest, PathsWithAccentsNameTheFilesWindowsShows) {
  ASSERT_TRUE(platform::createDirectories(path("sa\u00edda\\a\u00e7\u00e3o"), 0755).ok());
  ASSERT_TRUE(platform::writeFile(path("sa\u00edda\\a\u00e7\u00e3o\\\u00e9t\u00e9.txt"), "conte\u00fado", 0644).ok());

  // Matching the full list also rules out a second, wrongly encoded directory beside the right
  // one.
  EXPECT_THAT(namesIn("sa\u00edda"), ElementsAre("a\u00e7\u00e3o"));
  EXPECT_THAT(namesIn("sa\u00edda\\a\u00e7\u00e3o"), ElementsAre("\u00e9t\u00e9.txt"));
  // The file was written with backslashes and is read with forward slashes: both must reach the
  // same file.
  auto read = platform::readFile(path("sa\u00edda/a\u00e7\u00e3o/\u00e9t\u00e9.txt"));
  ASSERT_TRUE(read.ok()) << read.message();
  EXPECT_EQ(read.value(), "conte\u00fado");
  EXPECT_TRUE(platform::checkExists(path("sa\u00edda\\a\u00e7\u00e3o")).ok());
}

TEST_F(FilesTest, OutputFileEmptiesAnEarlierFileAndWritesBytesUnchanged) {
  // The earlier content is much longer than the 15 bytes written below, so a file that was not
  // emptied would still end in x's.
  ASSERT_TRUE(platform::writeFile(path("log.txt"), std::string(4096, 'x'), 0644).ok());
  auto file = platform::OutputFile::create(path("log.txt"), 0644);
  ASSERT_TRUE(file.ok()) << file.message();
  // Mixing a bare \n with \r\n exposes text-mode translation, which would turn the first into
  // \r\n.
  EXPECT_TRUE(file.value()->write("one\ntwo\r\n").ok());
  EXPECT_TRUE(file.value()->write("three\n").ok());
  file.value()->close();
  EXPECT_EQ(platform::readFile(path("log.txt")).value(), "one\ntwo\r\nthree\n");
}

TEST_F(FilesTest, ReplaceWritesANewFileAndReplacesAnEarlierOneWhole) {
  // A null result means success; otherwise the result points to an error with a stage and a
  // message.
  EXPECT_EQ(platform::replaceFileAtomically(path("T1.golden"), "first\n", 0666), nullptr);
  EXPECT_EQ(platform::readFile(path("T1.golden")).value(), "first\n");
  // Going from 4096 bytes to 3 shows that nothing of the earlier file remains after the new text.
  ASSERT_TRUE(platform::writeFile(path("T2.golden"), std::string(4096, 'x'), 0644).ok());
  EXPECT_EQ(platform::replaceFileAtomically(path("T2.golden"), "{}\n", 0666), nullptr);
  EXPECT_EQ(platform::readFile(path("T2.golden")).value(), "{}\n");
  EXPECT_THAT(namesIn(""), testing::UnorderedElementsAre("T1.golden", "T2.golden"));
}

TEST_F(FilesTest, ReplaceThatCannotTakeThePlaceLeavesItAndNoTemporaryFile) {
  // A directory in the place, and a file that another program holds open
  // without letting it be replaced.
  fs::create_directory(dir_.path() / "dir.golden");
  ASSERT_TRUE(platform::writeFile(path("held.golden"), "earlier\n", 0666).ok());
  // Sharing only reads denies others write and delete access, and replacing the file needs the
  // latter. The handle must stay open until the loop is done.
  const HANDLE held = ::CreateFileW(platform::widen(path("held.golden")).c_str(), GENERIC_READ, FILE_SHARE_READ,
                                    nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);

  for (const std::string name : {"dir.golden", "held.golden"}) {
    SCOPED_TRACE(name);
    auto error = platform::replaceFileAtomically(path(name), "new\n", 0666);
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->stage, platform::ReplaceError::Stage::kCreate);
    // The message names the requested path, not that of a temporary file the caller never heard
    // of.
    EXPECT_THAT(error->message, StartsWith("open " + path(name) + ": "));
  }
  ::CloseHandle(held);
  EXPECT_EQ(platform::readFile(path("held.golden")).value(), "earlier\n");
  EXPECT_THAT(namesIn(""), testing::UnorderedElementsAre("dir.golden", "held.golden"));
}

TEST_F(FilesTest, MissingFilesAndDirectoriesAreNotFound) {
  auto missing = platform::readFile(path("absent.json"));
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.kind(), common::ErrorKind::kNotFound);
  EXPECT_THAT(missing.message(), StartsWith("open " + path("absent.json") + ": "));
  EXPECT_EQ(platform::checkExists(path("absent\\x.jar")).kind(), common::ErrorKind::kNotFound);
  // Writing does not create the missing parent directory; it reports it as not found.
  EXPECT_EQ(platform::writeFile(path("absent\\x.txt"), "x", 0644).kind(), common::ErrorKind::kNotFound);
  // A directory read as a file is no file, but it is there.
  auto directory = platform::readFile(dir_.path().string());
  ASSERT_FALSE(directory.ok());
  EXPECT_EQ(directory.kind(), common::ErrorKind::kGeneral);
}

// Windows would write PDF:1 into a stream of the file PDF, NUL.txt into the
// null device and "a." as "a": every way of writing, reading or removing a file
// refuses such a name and leaves the directory as it was.
TEST_F(FilesTest, NamesWindowsWouldNotStoreAreNeitherWrittenReadNorRemoved) {
  ASSERT_TRUE(platform::writeFile(path("PDF"), "plain", 0644).ok());
  ASSERT_TRUE(platform::writeFile(path("a"), "plain too", 0644).ok());
  for (const std::string name : {"PDF:1", "NUL.txt", "a."}) {
    SCOPED_TRACE(name);
    // The fault is worked out from the bare name, while the functions receive the full path, so
    // the refusal has to concern the last component.
    const std::string refusal = "open " + path(name) + ": " + platform::windowsNameFault(name).value();
    EXPECT_EQ(platform::writeFile(path(name), "x", 0644).message(), refusal);
    auto created = platform::OutputFile::create(path(name), 0644);
    // The placeholder can never equal the refusal, so an unexpected success fails the comparison
    // without asking a successful result for its message.
    EXPECT_EQ(created.ok() ? "(created)" : created.message(), refusal);
    auto replaced = platform::replaceFileAtomically(path(name), "x", 0666);
    ASSERT_NE(replaced, nullptr);
    EXPECT_EQ(replaced->stage, platform::ReplaceError::Stage::kCreate);
    EXPECT_EQ(replaced->message, refusal);
    auto read = platform::readFile(path(name));
    EXPECT_EQ(read.ok() ? "(read)" : read.message(), refusal);
    // Removing reports success although it removes nothing; the checks after the loop prove that
    // PDF and a survived.
    EXPECT_TRUE(platform::removeFile(path(name)).ok());
  }
  // A directory listing does not show streams, so for PDF:1 it is the refusals above that count,
  // not this check.
  EXPECT_THAT(namesIn(""), testing::UnorderedElementsAre("PDF", "a"));
  EXPECT_EQ(platform::readFile(path("PDF")).value(), "plain");
  EXPECT_EQ(platform::readFile(path("a")).value(), "plain too");
}

TEST_F(FilesTest, AbsolutePathsAreResolvedAndCleaned) {
  const std::string current = fs::current_path().string();
  EXPECT_EQ(platform::absolutePath("cfg.json").value(), current + "\\cfg.json");
  // The "." goes, "b" is cancelled by the ".." after it, and slashes become backslashes, leaving
  // a\cfg.json under the current directory.
  EXPECT_EQ(platform::absolutePath("a/./b/../cfg.json").value(), current + "\\a\\cfg.json");
  EXPECT_EQ(platform::absolutePath("C:\\x\\..\\y\\").value(), "C:\\y");
  EXPECT_EQ(platform::absolutePath("C:\\").value(), "C:\\");
}

}  // namespace
