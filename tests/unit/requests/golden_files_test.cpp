/*
 * Runs the recording and comparison of golden files on real files in a temporary directory, and
 * checks the bytes left on disk, both logs and the error output. In the fixture, update() and
 * compare() hand the verdict of the tested function to record(), which logs it, keeps it in last_
 * and returns whether it passed. Parameterised suites cover names, recorded forms, comparison and
 * file modes. The failure tests provoke a failed update and look at what remains in the directory.
 * File size limit, signal handler and umask belong to the whole process, so a test that changes
 * one has to put it back.
 */
#include "requests/golden_files.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "capture.h"
#include "config/run_files.h"
#include "config/settings.h"
#include "report/run_report.h"
#include "support/memory_sink.h"
#include "support/temp_dir.h"

namespace requests {
namespace {

namespace fs = std::filesystem;
using requests_test::entriesUnder;
using testsupport::MemorySink;
using requests_test::StderrCapture;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::StartsWith;

using Files = std::map<std::string, std::string>;

/// Members arriving in the order e, b, a, B; the map keeps them sorted.
json::Object exampleResponse() {
  // The number is given as text, which is how 1.50 can keep its trailing zero in the golden form.
  return json::Object{
      {"e", json::Array{}},
      {"b", json::Object{{"d", nullptr}, {"c", true}}},
      {"a", json::Array{"x", json::Object{}}},
      {"B", json::NumberText{"1.50"}},
  };
}

// B comes before a because upper-case letters have the smaller byte values. The empty object and
// the empty array stay on one line, and the text ends in a line feed; ComparesTest relies on these
// exact bytes.
const char* const kExampleGolden =
    "{\n"
    "  \"B\": 1.50,\n"
    "  \"a\": [\n"
    "    \"x\",\n"
    "    {}\n"
    "  ],\n"
    "  \"b\": {\n"
    "    \"c\": true,\n"
    "    \"d\": null\n"
    "  },\n"
    "  \"e\": []\n"
    "}\n";

/// The golden directory is a fresh "golden" directory; the synthetic log,
/// written from each verdict as the run's reporting does, and the detailed
/// log in memory.
class GoldenFilesTest : public ::testing::Test {
 protected:
  // The directory has to exist before the first update, because an update is expected to fail on a
  // missing directory rather than create it (see MissingSubdirectoryIsACreationError).
  void SetUp() override {
    settings_.goldenFilesDir = goldenDir().string();
    fs::create_directory(goldenDir());
  }

  fs::path goldenDir() const { return temp_.path() / "golden"; }
  // Expected messages are built with this path as well, so its text must equal what the tested
  // code prints, not just lead to the same file.
  std::string goldenPath(const std::string& name) const { return (goldenDir() / name).string(); }
  bool update(const json::MaybeObject& response, const std::string& id = "T1") {
    // The command is fixed here, which is why the tests of failed updates expect "Command: sign".
    // A successful update logs the file name instead.
    return record(updateGoldenFile(response, id, "sign", settings_));
  }
  bool compare(const json::MaybeObject& response, const std::string& id = "T1",
               const std::string& command = "sign") {
    return record(testGoldenFile(response, id, command, settings_, detailedLogger_));
  }
  // The line is made from the verdict before the verdict is moved away; after the move, passed()
  // has to be asked of last_.
  bool record(Verdict verdict) {
    syntheticLogger_.log(report::syntheticLine(verdict));
    last_ = std::move(verdict);
    return last_.passed();
  }
  std::vector<std::string> lines() const { return synthetic_.lines(); }

  testsupport::TempDir temp_;
  config::RunSettings settings_;
  // The sinks are declared before the loggers built on them, since members are constructed in this
  // order and destroyed in reverse.
  MemorySink synthetic_, detailed_;
  logging::LineLogger syntheticLogger_{synthetic_};
  logging::LineLogger detailedLogger_{detailed_};
  // Verdict of the latest update() or compare(), for tests that check its kind or reason and not
  // just the logged line.
  Verdict last_;
};

struct NameCase {
  std::string id;
  std::string name;
  std::string path;
};

class GoldenNameTest : public ::testing::TestWithParam<NameCase> {};

// The settings are left at their defaults, so the expected paths begin with the default directory,
// golden_files.
TEST_P(GoldenNameTest, NameAndPath) {
  const config::RunSettings settings;
  EXPECT_EQ(config::goldenFileName(GetParam().id), GetParam().name);
  EXPECT_EQ(goldenFilePath(settings, GetParam().id), GetParam().path);
}

// The name is the id with .golden added and nothing resolved; the path is normalised. For a/../b
// the name stays a/../b.golden, while golden_files/a/../b.golden reduces to golden_files/b.golden.
// For ../T1 the two dots cancel golden_files itself, which leaves T1.golden.
INSTANTIATE_TEST_SUITE_P(GoldenFiles, GoldenNameTest,
                         ::testing::Values(NameCase{"T1", "T1.golden", "golden_files/T1.golden"},
                                           NameCase{"", ".golden", "golden_files/.golden"},
                                           NameCase{"sub/T1", "sub/T1.golden", "golden_files/sub/T1.golden"},
                                           NameCase{"a/../b", "a/../b.golden", "golden_files/b.golden"},
                                           NameCase{"../T1", "../T1.golden", "T1.golden"}));

// A response and the exact bytes its golden file must hold. The name becomes part of the test's
// name, so GoogleTest requires it to be unique in the suite and made of letters, digits and
// underscores.
struct RecordCase {
  const char* name;
  json::MaybeObject response;
  std::string golden;
};

// WithParamInterface adds the parameter to a fixture that already derives from Test; TestWithParam
// would bring in a second Test base.
class RecordsTest : public GoldenFilesTest, public ::testing::WithParamInterface<RecordCase> {};

TEST_P(RecordsTest, UpdateWritesTheGoldenForm) {
  EXPECT_TRUE(update(GetParam().response));
  // The whole directory listing is compared, so a temporary or .received file left beside the
  // golden file fails the test too.
  EXPECT_EQ(entriesUnder(goldenDir()), (Files{{"T1.golden", GetParam().golden}}));
  EXPECT_THAT(lines(), ElementsAre("ID: T1, Golden file updated: T1.golden"));
}

TEST_P(RecordsTest, ComparisonWithOwnRecordPasses) {
  // Without a recorded file the comparison would say nothing, hence ASSERT. The log keeps both
  // lines in the order of the calls.
  ASSERT_TRUE(update(GetParam().response));
  EXPECT_TRUE(compare(GetParam().response));
  EXPECT_THAT(lines(), ElementsAre("ID: T1, Golden file updated: T1.golden",
                                   "ID: T1, Status: Success, Command: sign"));
}

// An absent response is recorded as null and stays distinct from an empty object. In the text case
// the tab and the line feed become escapes, while <, &, >, / and the two UTF-8 bytes are written
// as they are. An error member gets no special treatment.
INSTANTIATE_TEST_SUITE_P(
    GoldenFiles, RecordsTest,
    ::testing::Values(RecordCase{"Example", exampleResponse(), kExampleGolden},
                      RecordCase{"Null", std::nullopt, "null\n"},
                      RecordCase{"EmptyObject", json::Object{}, "{}\n"},
                      RecordCase{"TextsUnescapedWhereAllowed",
                                 json::Object{{"t", "tab\there\nx<&>/\xc3\xa9"}},
                                 "{\n  \"t\": \"tab\\there\\nx<&>/\xc3\xa9\"\n}\n"},
                      RecordCase{"ErrorMemberRecorded", json::Object{{"error", "refused"}},
                                 "{\n  \"error\": \"refused\"\n}\n"}),
    [](const auto& info) { return std::string(info.param.name); });

struct CompareCase {
  const char* name;
  json::MaybeObject response;
  std::string golden;
  bool same;
};

class ComparesTest : public GoldenFilesTest, public ::testing::WithParamInterface<CompareCase> {};

TEST_P(ComparesTest, ByteForByte) {
  // The file is written directly and not through update(), so the golden text can have forms that
  // recording would not produce.
  testsupport::writeTextFile(goldenPath("T1.golden"), GetParam().golden);
  EXPECT_EQ(compare(GetParam().response), GetParam().same);
  EXPECT_THAT(lines(), ElementsAre(GetParam().same ? "ID: T1, Status: Success, Command: sign"
                                                   : "ID: T1, Status: Failure, Command: sign"));
}

// Makes each line feed a CR LF pair. The search goes on at at + 2, behind the inserted pair; from
// at + 1 it would find the same line feed again and never end. For "a\nb", at is 1, the text
// becomes "a\r\nb" and the search resumes at index 3, on the b.
std::string crlf(std::string text) {
  for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 2))
    text.replace(at, 1, "\r\n");
  return text;
}

const json::Object kOne{{"n", json::NumberText{"1"}}};

// Equal JSON values are not enough to pass. A response number 1.0 differs from a recorded 1, and
// members in another order, other indentation, CR LF breaks or a missing last line feed count as
// differences too. An empty file does not stand for an absent response, which is compared as
// "null\n".
INSTANTIATE_TEST_SUITE_P(
    GoldenFiles, ComparesTest,
    ::testing::Values(
        CompareCase{"Equal", exampleResponse(), kExampleGolden, true},
        CompareCase{"NumberAsRecorded", kOne, "{\n  \"n\": 1\n}\n", true},
        CompareCase{"NumberWrittenDifferently", json::Object{{"n", json::NumberText{"1.0"}}},
                    "{\n  \"n\": 1\n}\n", false},
        CompareCase{"CrlfLineBreaks", exampleResponse(), crlf(kExampleGolden), false},
        CompareCase{"FinalLineFeedMissing", kOne, "{\n  \"n\": 1\n}", false},
        CompareCase{"ExtraLineFeed", kOne, "{\n  \"n\": 1\n}\n\n", false},
        CompareCase{"OtherIndentation", kOne, "{\n    \"n\": 1\n}\n", false},
        CompareCase{"KeysOutOfOrder", json::Object{{"a", true}, {"B", false}},
                    "{\n  \"a\": true,\n  \"B\": false\n}\n", false},
        CompareCase{"EmptyFile", std::nullopt, "", false},
        CompareCase{"NullAgainstEmptyObject", std::nullopt, "{}\n", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(GoldenFilesTest, CommandShownAsGivenEvenEmpty) {
  testsupport::writeTextFile(goldenPath("T1.golden"), "{}\n");
  EXPECT_TRUE(compare(json::Object{}, "T1", ""));
  // The absent response becomes "null\n" and so differs from the recorded "{}\n", which gives the
  // failing line with an empty command.
  EXPECT_FALSE(compare(std::nullopt, "T1", ""));
  EXPECT_THAT(lines(), ElementsAre("ID: T1, Status: Success, Command: ",
                                   "ID: T1, Status: Failure, Command: "));
}

TEST_F(GoldenFilesTest, MissingGoldenDirectoryNamesTheFileNotThePath) {
  settings_.goldenFilesDir = (temp_.path() / "absent").string();
  EXPECT_FALSE(compare(exampleResponse()));
  EXPECT_FALSE(compare(exampleResponse(), "sub/T2"));
  // The log line uses the name derived from the id; with the path in it, the line would change
  // with each temporary directory.
  EXPECT_THAT(lines(), ElementsAre("ID: T1, Golden file not found: T1.golden",
                                   "ID: sub/T2, Golden file not found: sub/T2.golden"));
}

TEST_F(GoldenFilesTest, DirectoryAtGoldenPathIsNotFound) {
  // Something exists at the path, but it is no file to compare with, so the verdict has to be "not
  // found" and not a mismatch.
  fs::create_directory(goldenPath("T1.golden"));
  EXPECT_FALSE(compare(exampleResponse()));
  EXPECT_THAT(lines(), ElementsAre("ID: T1, Golden file not found: T1.golden"));
}

TEST_F(GoldenFilesTest, UpdateReplacesAnEarlierGoldenFileWhole) {
  // The old file is longer than the new one on purpose: "{}\n" has 3 bytes, and a write over the
  // old content without truncation would leave 4093 x characters behind them.
  testsupport::writeTextFile(goldenPath("T1.golden"), std::string(4096, 'x'));
  EXPECT_TRUE(update(json::Object{}));
  EXPECT_EQ(entriesUnder(goldenDir()), (Files{{"T1.golden", "{}\n"}}));
}

TEST_F(GoldenFilesTest, IdWithSeparatorUsesExistingSubdirectory) {
  fs::create_directory(goldenDir() / "sub");
  EXPECT_TRUE(update(json::Object{}, "sub/T1"));
  // Directories are listed as "<dir>", so the map shows the subdirectory and the file in it, and
  // that nothing was written directly under the golden directory.
  EXPECT_EQ(entriesUnder(goldenDir()), (Files{{"sub", "<dir>"}, {"sub/T1.golden", "{}\n"}}));
  EXPECT_THAT(lines(), ElementsAre("ID: sub/T1, Golden file updated: sub/T1.golden"));
}

TEST_F(GoldenFilesTest, MismatchKeepsTheResponseBesideTheGoldenFileAndLogsADiff) {
  testsupport::writeTextFile(goldenPath("T1.golden"), "{\n  \"a\": 1,\n  \"b\": \"old\",\n  \"c\": true\n}\n");
  EXPECT_FALSE(compare(json::Object{{"a", json::NumberText{"1"}}, {"b", "new"}, {"c", true}}));
  EXPECT_THAT(lines(), ElementsAre("ID: T1, Status: Failure, Command: sign"));
  const std::string received = goldenPath("T1.golden.received");
  EXPECT_EQ(testsupport::readTextFile(received), "{\n  \"a\": 1,\n  \"b\": \"new\",\n  \"c\": true\n}\n");
  EXPECT_EQ(last_.kind, Verdict::Kind::kGoldenDiffers);
  // The verdict's reason gives the full path of the .received file, while the synthetic line
  // checked above says no more than that the test failed.
  EXPECT_EQ(last_.reason, "Golden file differs: " + received);
  // One entry: the heading line, then the diff on the lines after it.
  EXPECT_EQ(detailed_.writes, 1);
  const std::vector<std::string> entry = detailed_.lines();
  // The first three lines are read by index below, so the test has to stop here if there are
  // fewer.
  ASSERT_GE(entry.size(), 3u);
  EXPECT_EQ(entry[0], "Golden file mismatch for message ID T1: " + goldenPath("T1.golden") +
                          " differs from the response, first difference at line 3:");
  EXPECT_EQ(entry[1], "!NOPREFIX!--- " + goldenPath("T1.golden"));
  EXPECT_EQ(entry[2], "!NOPREFIX!+++ " + received);
  // After the minus or plus sign the line follows unchanged, with its two spaces of indentation
  // and its comma. The checked diff lines carry the !NOPREFIX! marker; the heading does not.
  EXPECT_THAT(entry, testing::Contains("!NOPREFIX!-  \"b\": \"old\","));
  EXPECT_THAT(entry, testing::Contains("!NOPREFIX!+  \"b\": \"new\","));
}

TEST_F(GoldenFilesTest, PassingComparisonAndUpdateRemoveAStaleReceivedFile) {
  testsupport::writeTextFile(goldenPath("T1.golden"), "{}\n");
  testsupport::writeTextFile(goldenPath("T1.golden.received"), "stale");
  // A .received file belongs to an earlier mismatch. Once the comparison passes it would show a
  // difference that no longer exists, so it has to go.
  EXPECT_TRUE(compare(json::Object{}));
  EXPECT_FALSE(fs::exists(goldenPath("T1.golden.received")));

  testsupport::writeTextFile(goldenPath("T1.golden.received"), "stale");
  // The update removes the stale file as well, even though the response it records is not the one
  // compared before.
  EXPECT_TRUE(update(json::Object{{"x", true}}));
  EXPECT_FALSE(fs::exists(goldenPath("T1.golden.received")));
  // The count covers both steps: neither the passing comparison nor the update may write to the
  // detailed log.
  EXPECT_EQ(detailed_.writes, 0);
}

TEST_F(GoldenFilesTest, ReceivedFileIsNeverReadOnlyRewritten) {
  testsupport::writeTextFile(goldenPath("T1.golden"), "{}\n");
  // Even a .received file equal to the response does not make it pass.
  testsupport::writeTextFile(goldenPath("T1.golden.received"), "null\n");
  EXPECT_FALSE(compare(std::nullopt));
  EXPECT_EQ(testsupport::readTextFile(goldenPath("T1.golden.received")), "null\n");
  // The first response left the .received file with the bytes it already had, so it takes this
  // second, different one to show that the file is rewritten.
  EXPECT_FALSE(compare(json::Object{{"k", "v"}}));
  EXPECT_EQ(testsupport::readTextFile(goldenPath("T1.golden.received")), "{\n  \"k\": \"v\"\n}\n");
}

/// Update failures: the error output captured, the earlier golden file kept.
class GoldenUpdateFailureTest : public GoldenFilesTest {
 protected:
  /// Records `earlier` as the golden file of T1 and forgets its line.
  void recordEarlier() {
    // A failed ASSERT in a helper leaves the helper, not the calling test.
    ASSERT_TRUE(update(earlier_));
    // Drops the line of this successful update, so that lines() later holds just the line of the
    // update that fails.
    synthetic_.text.clear();
    earlierBytes_ = testsupport::readTextFile(goldenPath("T1.golden"));
    ASSERT_FALSE(earlierBytes_.empty());
  }
  /// The golden file is exactly what recordEarlier() left, with nothing beside it.
  void expectEarlierKept() {
    EXPECT_EQ(entriesUnder(goldenDir()), (Files{{"T1.golden", earlierBytes_}}));
  }

  const json::Object earlier_{{"n", json::NumberText{"1"}}, {"s", "earlier"}};
  // With 64 KiB of text the golden form is far above the 4096-byte limit that
  // FailedWriteKeepsTheEarlierFile sets, so writing it cannot succeed there.
  const json::Object bigger_{{"s", std::string(64 * 1024, 'y')}};
  std::string earlierBytes_;
};

TEST_F(GoldenUpdateFailureTest, MissingSubdirectoryIsACreationError) {
  std::vector<std::string> errors;
  // Starts as true, the opposite of what is expected, so the check below cannot pass on the
  // initial value.
  bool passed = true;
  {
    // The block bounds the capture: its lines are copied out before it ends, and the checks run
    // once it is gone.
    StderrCapture capture((temp_.path() / "stderr").string());
    passed = update(exampleResponse(), "sub/T1");
    errors = capture.lines();
  }
  EXPECT_FALSE(passed);
  EXPECT_THAT(lines(), ElementsAre("ID: sub/T1, Status: Failure, Command: sign"));
  // Only the start of the message is fixed; the text after the last colon is left open.
  EXPECT_THAT(errors, ElementsAre(StartsWith("Error creating golden file " +
                                             goldenPath("sub/T1.golden") + ": ")));
  EXPECT_THAT(entriesUnder(goldenDir()), IsEmpty());
}

TEST_F(GoldenUpdateFailureTest, FailedWriteKeepsTheEarlierFile) {
  recordEarlier();
  // Writes past 4 KiB now fail (EFBIG), as on a full disk.
  struct rlimit savedLimit {};
  // The old limits are saved whole, but only the soft limit is lowered below. An unprivileged
  // process could not raise a lowered hard limit again.
  getrlimit(RLIMIT_FSIZE, &savedLimit);
  struct rlimit small = savedLimit;
  small.rlim_cur = 4096;
  // Passing the size limit raises SIGXFSZ, which by default ends the process. With the signal
  // ignored, the write fails with EFBIG instead and the error handling of the update gets its
  // turn.
  auto savedHandler = signal(SIGXFSZ, SIG_IGN);
  std::vector<std::string> errors;
  bool passed = true;
  {
    StderrCapture capture((temp_.path() / "stderr").string());
    // The limit holds for each file this process writes, not just the golden file, so it is in
    // force for the update alone.
    setrlimit(RLIMIT_FSIZE, &small);
    passed = update(bigger_);
    setrlimit(RLIMIT_FSIZE, &savedLimit);
    errors = capture.lines();
  }
  // The handler comes back after the limit has been lifted; in the other order a large write in
  // between could end the process.
  signal(SIGXFSZ, savedHandler);

  EXPECT_FALSE(passed);
  EXPECT_THAT(lines(), ElementsAre("ID: T1, Status: Failure, Command: sign"));
  EXPECT_THAT(errors, ElementsAre(StartsWith("Error writing to golden file " +
                                             goldenPath("T1.golden") + ": ")));
  expectEarlierKept();
}

TEST_F(GoldenUpdateFailureTest, ReadOnlyDirectoryKeepsTheEarlierFile) {
  recordEarlier();
  // Without write permission no new file can be created in the directory. The execute bit stays,
  // because reaching the existing golden file needs it.
  fs::permissions(goldenDir(), fs::perms::owner_read | fs::perms::owner_exec);
  // For a user such as root the permission bits do not stop a write, so the update would succeed
  // and the test would show nothing.
  if (access(goldenDir().c_str(), W_OK) == 0) GTEST_SKIP() << "permissions are not enforced for this user";
  std::vector<std::string> errors;
  bool passed = true;
  {
    StderrCapture capture((temp_.path() / "stderr").string());
    passed = update(bigger_);
    errors = capture.lines();
  }
  // Write permission is needed to remove entries from a directory, so it is given back before the
  // checks and before the fixture is torn down.
  fs::permissions(goldenDir(), fs::perms::owner_all);

  EXPECT_FALSE(passed);
  EXPECT_THAT(lines(), ElementsAre("ID: T1, Status: Failure, Command: sign"));
  // Here creating the file is already refused, while under the size limit of the test above the
  // file could be created and the write failed; the two messages keep these cases apart.
  EXPECT_THAT(errors, ElementsAre(StartsWith("Error creating golden file " +
                                             goldenPath("T1.golden") + ": ")));
  expectEarlierKept();
}

TEST_F(GoldenUpdateFailureTest, DirectoryAtGoldenPathFailsAndLeavesNoTemporaryFile) {
  fs::create_directory(goldenPath("T1.golden"));
  std::vector<std::string> errors;
  bool passed = true;
  {
    StderrCapture capture((temp_.path() / "stderr").string());
    passed = update(exampleResponse());
    errors = capture.lines();
  }
  EXPECT_FALSE(passed);
  EXPECT_THAT(lines(), ElementsAre("ID: T1, Status: Failure, Command: sign"));
  // Which step fails on a directory in the file's place is left open, so the message is checked no
  // further than its first word.
  EXPECT_THAT(errors, ElementsAre(StartsWith("Error ")));
  EXPECT_EQ(entriesUnder(goldenDir()), (Files{{"T1.golden", "<dir>"}}));
}

/// Golden files are 0666 before the file-creation mask, also when replaced.
class GoldenFileModeTest : public GoldenFilesTest, public ::testing::WithParamInterface<mode_t> {
 protected:
  // The base SetUp runs first, so the golden directory is still created under the old mask.
  // umask() returns the mask it replaces, which TearDown needs.
  void SetUp() override {
    GoldenFilesTest::SetUp();
    savedMask_ = umask(GetParam());
  }
  void TearDown() override {
    umask(savedMask_);
    GoldenFilesTest::TearDown();
  }
  // The mask 07777 keeps the permission bits and drops the file type. If stat fails the result is
  // 0, which equals none of the modes the suite expects.
  mode_t mode() const {
    struct stat info {};
    if (stat(goldenPath("T1.golden").c_str(), &info) != 0) return 0;
    return info.st_mode & 07777;
  }
  mode_t savedMask_ = 0;
};

TEST_P(GoldenFileModeTest, NewAndReplaced) {
  ASSERT_TRUE(update(json::Object{}));
  EXPECT_EQ(mode(), 0666 & ~GetParam());
  // A replaced file must follow the mask like a new one; it must not end up with the 0600 that
  // mkstemp, for one, gives a temporary file.
  ASSERT_TRUE(update(exampleResponse()));
  EXPECT_EQ(mode(), 0666 & ~GetParam());
}

// The expected modes are 0666 for mask 0, 0644 for 022 and 0600 for 077.
INSTANTIATE_TEST_SUITE_P(GoldenFiles, GoldenFileModeTest, ::testing::Values(0, 022, 077));

}  // namespace
}  // namespace requests
