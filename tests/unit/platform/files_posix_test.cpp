/*
 * Exercises the file and directory functions of the platform layer on a real POSIX file system:
 * modes under a umask, exact error texts, replacement that fails part way, and paths relative to
 * the working directory. The tests for writing a whole file run once for each entry of kWriters,
 * and every test works in a TempDir of its own. The umask, the file-size limit, the SIGXFSZ
 * handler and the working directory belong to the whole process, so a test that changes one puts
 * it back.
 */
#include "platform/files.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using testing::HasSubstr;
using testsupport::readTextFile;
using testsupport::TempDir;
using testsupport::writeTextFile;

// Keeps the permission, setuid, setgid and sticky bits and drops the file type. When stat fails
// the result has all bits set, which no masked mode can equal, so a comparison with an expected
// mode fails.
unsigned modeOf(const std::string& path) {
  struct stat info;
  if (::stat(path.c_str(), &info) != 0) return 0xFFFFFFFF;
  return info.st_mode & 07777;
}

// The order of the names is unspecified, so callers compare the result with at most one name.
std::vector<std::string> namesIn(const fs::path& directory) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(directory)) names.push_back(entry.path().filename().string());
  return names;
}

/// Sets the process's file-creation mask for one test and restores it after.
class ScopedUmask {
 public:
  // umask sets the new mask and returns the old one in the same call, so there is no separate
  // read.
  explicit ScopedUmask(mode_t mask) : saved_(::umask(mask)) {}
  ~ScopedUmask() { ::umask(saved_); }

 private:
  mode_t saved_;
};

// ---------------------------------------------------------------------------
// The three ways of writing a whole file share their contract: created or
// truncated, never appended, the mode applied before the umask.

struct Writer {
  // Also the suffix of the test's name, where GoogleTest accepts just letters, digits and
  // underscores.
  const char* name;
  /// Writes `bytes` to `path` with `mode`; empty on success, else the error text.
  std::function<std::string(const std::string&, std::string_view, unsigned)> write;
};

// Adapters that give three different interfaces one shape, so that the same tests can run against
// each.
const Writer kWriters[] = {
    {"OutputFile",
     [](const std::string& path, std::string_view bytes, unsigned mode) -> std::string {
       auto file = platform::OutputFile::create(path, mode);
       if (!file.ok()) return file.message();
       // The cause of a failed write is dropped here. The shared tests that look for a cause meet
       // it earlier, in create.
       return file.value()->write(bytes).ok() ? "" : "write failed";
     }},
    {"writeFile",
     [](const std::string& path, std::string_view bytes, unsigned mode) -> std::string {
       common::Status status = platform::writeFile(path, bytes, mode);
       return status.ok() ? "" : status.message();
     }},
    {"replaceFileAtomically",
     [](const std::string& path, std::string_view bytes, unsigned mode) -> std::string {
       // A null pointer means success; otherwise it holds the error.
       auto failure = platform::replaceFileAtomically(path, bytes, mode);
       return failure ? failure->message : "";
     }},
};

// GoogleTest finds this by argument-dependent lookup and shows the name for a parameter, where it
// would otherwise dump the bytes of the struct.
void PrintTo(const Writer& writer, std::ostream* os) { *os << writer.name; }

class WholeFileWriteTest : public testing::TestWithParam<Writer> {
 protected:
  const Writer& writer() const { return GetParam(); }
  TempDir dir_;
};

TEST_P(WholeFileWriteTest, NewFileGetsTheModeLessTheUmask) {
  struct ModeCase {
    mode_t umask;
    unsigned mode;
    unsigned expected;
  };
  // The expected mode is mode & ~umask: 0666 under 022 gives 0644, and 0644 under 077 gives 0600.
  // The case with umask 0 expects the full 0666, so a writer that creates its file with narrower
  // permissions must widen them. In the last case 002 clears a bit that 0644 does not have.
  const ModeCase cases[] = {{022, 0666, 0644}, {0, 0666, 0666}, {077, 0644, 0600}, {002, 0644, 0644}};
  int n = 0;
  for (const ModeCase& c : cases) {
    SCOPED_TRACE(testing::Message() << std::oct << "mode 0" << c.mode << ", umask 0" << c.umask);
    ScopedUmask mask(c.umask);
    // A new name for each case, because the mode given to open counts only when the file is
    // created.
    const std::string path = dir_.file("new" + std::to_string(n++) + ".log");
    ASSERT_EQ(writer().write(path, "line\n", c.mode), "");
    EXPECT_EQ(modeOf(path), c.expected);
    EXPECT_EQ(readTextFile(path), "line\n");
  }
}

TEST_P(WholeFileWriteTest, ExistingLongerFileIsTruncatedNotAppended) {
  const std::string path = dir_.file("old.log");
  writeTextFile(path, "an older and much longer content\n");
  ASSERT_EQ(writer().write(path, "new\n", 0644), "");
  EXPECT_EQ(readTextFile(path), "new\n");
}

TEST_P(WholeFileWriteTest, BytesAreWrittenUnchanged) {
  const std::string path = dir_.file("bytes.bin");
  // The length is given because the text contains a NUL, where a plain C string would end: a, NUL,
  // b, CR, LF and FF make 6 bytes.
  const std::string bytes("a\0b\r\n\xff", 6);
  ASSERT_EQ(writer().write(path, bytes, 0644), "");
  EXPECT_EQ(readTextFile(path), bytes);
}

TEST_P(WholeFileWriteTest, MissingDirectoryFailsNamingPathAndCause) {
  const std::string path = dir_.file("missing/a.log");
  // The text must be the same for all writers, so the atomic one has to name the target and not a
  // temporary file.
  EXPECT_EQ(writer().write(path, "x", 0666), "open " + path + ": No such file or directory");
}

TEST_P(WholeFileWriteTest, DirectoryStandingAtThePathFailsAndStays) {
  const std::string path = dir_.file("taken");
  fs::create_directory(path);
  const std::string error = writer().write(path, "x", 0666);
  EXPECT_THAT(error, HasSubstr(path));
  EXPECT_THAT(error, HasSubstr("Is a directory"));
  EXPECT_TRUE(fs::is_directory(path));
  // The directory is still the sole entry, so no temporary file was left beside it.
  EXPECT_EQ(namesIn(dir_.path()), std::vector<std::string>{"taken"});
}

TEST_P(WholeFileWriteTest, ReadOnlyDirectoryFails) {
  if (::geteuid() == 0) GTEST_SKIP() << "the superuser writes into read-only directories";
  const fs::path locked = dir_.path() / "locked";
  fs::create_directory(locked);
  // Read and execute permission let the directory be listed and entered, but without write
  // permission no file can be created in it.
  fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
  const std::string error = writer().write((locked / "a.log").string(), "x", 0666);
  EXPECT_THAT(error, HasSubstr("Permission denied"));
  EXPECT_TRUE(namesIn(locked).empty());
}

INSTANTIATE_TEST_SUITE_P(Files, WholeFileWriteTest, testing::ValuesIn(kWriters),
                         [](const testing::TestParamInfo<Writer>& info) { return info.param.name; });

// ---------------------------------------------------------------------------
// Write failures after a successful open.

TEST(WriteFailureTest, WriteFileReportsAFailedWrite) {
  // /dev/full is a Linux device that opens normally and fails each write of data with ENOSPC,
  // which separates a write failure from a failure to open.
  common::Status status = platform::writeFile("/dev/full", "some bytes", 0666);
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.message(), "write /dev/full: No space left on device");
}

TEST(WriteFailureTest, OutputFileReportsAFailedWriteAndAnEmptyWriteSucceeds) {
  auto file = platform::OutputFile::create("/dev/full", 0666);
  ASSERT_TRUE(file.ok()) << file.message();
  common::Status failed = file.value()->write("x");
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.message(), "write /dev/full: No space left on device");
  // An empty write has no bytes to store, so it succeeds on the very file that has just refused
  // one.
  EXPECT_TRUE(file.value()->write("").ok());
}

TEST(OutputFileTest, WritesAccumulateUntilClosedAndFailAfter) {
  TempDir dir;
  auto file = platform::OutputFile::create(dir.file("a.log"), 0666);
  ASSERT_TRUE(file.ok()) << file.message();
  EXPECT_TRUE(file.value()->write("one\n").ok());
  EXPECT_TRUE(file.value()->write("two\n").ok());
  file.value()->close();
  EXPECT_FALSE(file.value()->write("three\n").ok());
  file.value()->close();  // a second close does nothing
  EXPECT_EQ(readTextFile(dir.file("a.log")), "one\ntwo\n");
}

// ---------------------------------------------------------------------------
// Atomic replacement: the target is never left half-written.

/// Limits the size of files this process writes, so that a write fails part
/// way with EFBIG; SIGXFSZ is ignored meanwhile so the failure comes back as a
/// value.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &saved_);
    // Ignored before the limit is lowered, since the default action of SIGXFSZ ends the process.
    previous_ = ::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = saved_;
    // Just the soft limit is lowered. An unprivileged process cannot raise its hard limit again,
    // so lowering that one too would leave the destructor unable to restore the old value.
    limit.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &saved_);
    ::signal(SIGXFSZ, previous_);
  }

 private:
  rlimit saved_{};
  sighandler_t previous_;
};

class ReplaceFileTest : public testing::Test {
 protected:
  TempDir dir_;
  // Initialised from dir_, which therefore has to be declared first.
  std::string target_ = dir_.file("T1.golden");
};

TEST_F(ReplaceFileTest, WriteFailureKeepsTheOldFileAndLeavesNoTemporary) {
  writeTextFile(target_, "old golden\n");
  std::unique_ptr<platform::ReplaceError> failure;
  {
    // The first 16 of the 1000 bytes fit and the rest do not, so the write fails part way. The
    // inner block lifts the limit before the checks, because it applies to every file the process
    // writes.
    FileSizeLimit limit(16);
    failure = platform::replaceFileAtomically(target_, std::string(1000, 'x'), 0666);
  }
  ASSERT_NE(failure, nullptr);
  EXPECT_EQ(failure->stage, platform::ReplaceError::Stage::kWrite);
  // The message names the target, although the old content below shows that the bytes were not
  // going straight into it.
  EXPECT_EQ(failure->message, "write " + target_ + ": File too large");
  EXPECT_EQ(readTextFile(target_), "old golden\n");
  EXPECT_EQ(namesIn(dir_.path()), std::vector<std::string>{"T1.golden"});
}

TEST_F(ReplaceFileTest, CreateFailuresAreReportedAsSuch) {
  const std::string inMissing = dir_.file("missing/T1.golden");
  auto failure = platform::replaceFileAtomically(inMissing, "{}\n", 0666);
  ASSERT_NE(failure, nullptr);
  EXPECT_EQ(failure->stage, platform::ReplaceError::Stage::kCreate);
  EXPECT_EQ(failure->message, "open " + inMissing + ": No such file or directory");

  // With a directory at the target, the failure must come at the create stage, before any bytes
  // are written, and not when the new file would take the target's place.
  fs::create_directory(target_);
  failure = platform::replaceFileAtomically(target_, "{}\n", 0666);
  ASSERT_NE(failure, nullptr);
  EXPECT_EQ(failure->stage, platform::ReplaceError::Stage::kCreate);
  EXPECT_TRUE(fs::is_directory(target_));
  EXPECT_EQ(namesIn(dir_.path()), std::vector<std::string>{"T1.golden"});
}

TEST_F(ReplaceFileTest, BareFileNameLandsInTheWorkingDirectory) {
  const fs::path saved = fs::current_path();
  fs::current_path(dir_.path());
  auto failure = platform::replaceFileAtomically("T2.golden", "null\n", 0666);
  // Restored before the assertion, which returns from the test on failure and would leave later
  // tests in a directory that is being removed.
  fs::current_path(saved);
  // GoogleTest evaluates the streamed message only when the assertion fails, and then `failure` is
  // not null.
  ASSERT_EQ(failure, nullptr) << failure->message;
  EXPECT_EQ(readTextFile(dir_.file("T2.golden")), "null\n");
  EXPECT_EQ(namesIn(dir_.path()), std::vector<std::string>{"T2.golden"});
}

// ---------------------------------------------------------------------------
// Reading and checking.

class ReadAndCheckTest : public testing::Test {
 protected:
  TempDir dir_;
};

TEST_F(ReadAndCheckTest, ReadFileReturnsTheWholeContent) {
  const std::string big(200 * 1024, 'g');
  // The length 4 keeps the leading NUL of "\0end". A read that stopped at a NUL, or after one
  // buffer smaller than 200 KiB, would lose the end.
  writeTextFile(dir_.file("big"), big + std::string("\0end", 4));
  auto content = platform::readFile(dir_.file("big"));
  ASSERT_TRUE(content.ok()) << content.message();
  EXPECT_EQ(content.value(), big + std::string("\0end", 4));

  writeTextFile(dir_.file("empty"), "");
  content = platform::readFile(dir_.file("empty"));
  ASSERT_TRUE(content.ok());
  EXPECT_EQ(content.value(), "");
}

TEST_F(ReadAndCheckTest, MissingFilesAreNotFoundOtherFailuresAreGeneral) {
  writeTextFile(dir_.file("plain"), "x");
  fs::create_directory(dir_.file("dir"));
  // A link to itself: resolving it fails with ELOOP, which is an error other than a missing file.
  fs::create_symlink("loop", dir_.file("loop"));

  struct Case {
    std::string path;
    common::ErrorKind readKind;
    common::ErrorKind checkKind;
  };
  // "plain/below" goes through a regular file, which the system reports as ENOTDIR, and that too
  // counts as not found. The checkKind of "dir" is not used, because the loop expects checkExists
  // to succeed there.
  const Case cases[] = {
      {dir_.file("absent"), common::ErrorKind::kNotFound, common::ErrorKind::kNotFound},
      {dir_.file("no-dir/absent"), common::ErrorKind::kNotFound, common::ErrorKind::kNotFound},
      {dir_.file("plain/below"), common::ErrorKind::kNotFound, common::ErrorKind::kNotFound},
      {dir_.file("loop"), common::ErrorKind::kGeneral, common::ErrorKind::kGeneral},
      {dir_.file("dir"), common::ErrorKind::kGeneral, common::ErrorKind::kGeneral},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    auto content = platform::readFile(c.path);
    ASSERT_FALSE(content.ok());
    EXPECT_EQ(content.kind(), c.readKind);
    EXPECT_THAT(content.message(), HasSubstr(c.path));
    common::Status exists = platform::checkExists(c.path);
    // A directory cannot be read as a file, yet it does exist, so the two functions differ here.
    if (c.path == dir_.file("dir")) {
      EXPECT_TRUE(exists.ok());
    } else {
      ASSERT_FALSE(exists.ok());
      EXPECT_EQ(exists.kind(), c.checkKind);
    }
  }
  EXPECT_TRUE(platform::checkExists(dir_.file("plain")).ok());
}

// ---------------------------------------------------------------------------
// Directories.

class DirectoryTest : public testing::Test {
 protected:
  TempDir dir_;
};

TEST_F(DirectoryTest, CreateDirectoryMakesOneLevelWithTheModeLessTheUmask) {
  ScopedUmask mask(027);
  ASSERT_TRUE(platform::createDirectory(dir_.file("out"), 0755).ok());
  // 0755 & ~027 is 0750.
  EXPECT_EQ(modeOf(dir_.file("out")), 0750u);
  EXPECT_TRUE(platform::createDirectory(dir_.file("out"), 0755).ok()) << "an existing directory is ok";

  common::Status nested = platform::createDirectory(dir_.file("a/b"), 0755);
  ASSERT_FALSE(nested.ok());
  EXPECT_EQ(nested.message(), "mkdir " + dir_.file("a/b") + ": No such file or directory");
  // createDirectory makes one level only, so the missing parent must not have been made on the way
  // to the error.
  EXPECT_FALSE(fs::exists(dir_.file("a")));

  writeTextFile(dir_.file("file"), "x");
  // Finding something at the path is not enough: the "existing is ok" rule holds for directories,
  // not for a file.
  EXPECT_FALSE(platform::createDirectory(dir_.file("file"), 0755).ok());
}

TEST_F(DirectoryTest, CreateDirectoriesMakesEveryMissingParent) {
  ScopedUmask mask(022);
  ASSERT_TRUE(platform::createDirectories(dir_.file("a/b/c/"), 0755).ok());
  EXPECT_TRUE(fs::is_directory(dir_.file("a/b/c")));
  // `a/b` is an intermediate level here, so the parents get the requested mode as well as the last
  // directory.
  EXPECT_EQ(modeOf(dir_.file("a/b")), 0755u);
  EXPECT_TRUE(platform::createDirectories(dir_.file("a/b"), 0755).ok());
  // `a/b` exists already and just `d` is new; the doubled slash counts as one.
  EXPECT_TRUE(platform::createDirectories(dir_.file("a//b/d"), 0755).ok());
  EXPECT_TRUE(fs::is_directory(dir_.file("a/b/d")));

  writeTextFile(dir_.file("file"), "x");
  EXPECT_FALSE(platform::createDirectories(dir_.file("file"), 0755).ok());
  EXPECT_FALSE(platform::createDirectories(dir_.file("file/sub"), 0755).ok());
}

TEST_F(DirectoryTest, CreateDirectoriesWithARelativePath) {
  const fs::path saved = fs::current_path();
  fs::current_path(dir_.path());
  common::Status status = platform::createDirectories("x/y", 0755);
  // Put back before the assertion, so that a failure cannot leave the process in the temporary
  // directory.
  fs::current_path(saved);
  ASSERT_TRUE(status.ok()) << status.message();
  EXPECT_TRUE(fs::is_directory(dir_.file("x/y")));
}

// ---------------------------------------------------------------------------
// Absolute paths.

TEST(AbsolutePathTest, ResolvesAgainstTheWorkingDirectoryAndCleans) {
  TempDir dir;
  const fs::path saved = fs::current_path();
  fs::current_path(dir.path());
  // Asked of the system instead of taken from `dir`, because the temporary directory may be
  // reached through a symbolic link and the working directory is then reported with the link
  // resolved.
  const std::string cwd = fs::current_path().string();
  // Neither `conf` nor the file exists, so "conf/.." has to cancel out in the text of the path
  // without a look at the disk.
  auto relative = platform::absolutePath("conf/../test-config.json");
  auto empty = platform::absolutePath("");
  auto up = platform::absolutePath("../x");
  fs::current_path(saved);

  ASSERT_TRUE(relative.ok());
  EXPECT_EQ(relative.value(), cwd + "/test-config.json") << "the file need not exist";
  ASSERT_TRUE(empty.ok());
  // The empty path stands for the working directory itself, with no slash added at the end.
  EXPECT_EQ(empty.value(), cwd);
  ASSERT_TRUE(up.ok());
  EXPECT_EQ(up.value(), fs::path(cwd).parent_path().string() + "/x");

  auto absolute = platform::absolutePath("/etc/./x/../hosts/");
  ASSERT_TRUE(absolute.ok());
  // "." goes, "x/.." cancels out and the trailing slash is dropped.
  EXPECT_EQ(absolute.value(), "/etc/hosts");
}

TEST(ListDirectoryPosixTest, ALinkToADirectoryIsNotOne) {
  TempDir dir;
  fs::create_directory(dir.path() / "real");
  // The link's target is relative to the directory that holds the link, so it leads to the `real`
  // made above.
  fs::create_directory_symlink("real", dir.path() / "link");
  common::Result<std::vector<platform::DirectoryEntry>> entries = platform::listDirectory(dir.path().string());
  ASSERT_TRUE(entries.ok()) << entries.message();
  ASSERT_EQ(entries.value().size(), 2u);
  for (const platform::DirectoryEntry& entry : entries.value()) {
    // Comparing with the name works in whatever order the two entries arrive: true is expected for
    // `real` and false for `link`, even though the link leads to a directory.
    EXPECT_EQ(entry.isDirectory, entry.name == "real") << entry.name;
  }
}

}  // namespace
