/*
 * Checks how responses are recorded as golden files and compared with them, down to the bytes on
 * disk, the log lines and the captured error output. Most tests go through the fixture's update()
 * and compare(), which run the golden step, judge its outcome into last_ and write one line to the
 * synthetic log; comparisons can also write to the detailed log. Tables of cases cover names,
 * recorded forms and byte comparison, while single tests cover received files, diffs, ignored
 * paths and failures. Both logs accumulate within a test, so a check of one step alone has to
 * clear the text first.
 */
#include "golden/comparison.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "config/run_files.h"
#include "config/settings.h"
#include "golden/file_names.h"
#include "golden/ignored_values.h"
#include "golden_files_fixture.h"
#include "report/verdict_tally.h"
#include "support/base64_text.h"
#include "support/capture.h"
#include "support/memory_sink.h"
#include "support/native_path.h"
#include "support/temp_dir.h"

namespace golden {
namespace {

namespace fs = std::filesystem;
using testsupport::entriesUnder;
using testsupport::MemorySink;
using testsupport::StderrCapture;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::StartsWith;

using Files = std::map<std::string, std::string>;
using golden_test::exampleResponse;
using golden_test::GoldenFilesTest;
using golden_test::GoldenUpdateFailureTest;
using golden_test::kExampleGolden;

// A message ID with the file name expected for it and the path expected under the default golden
// directory. The path is written with forward slashes and goes through nativePath() before it is
// compared.
struct NameCase {
  std::string id;
  std::string name;
  std::string path;
};

class GoldenNameTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(GoldenNameTest, NameAndPath) {
  // Default settings on purpose: the expected paths start with golden_files, so this test also
  // pins the default of goldenFilesDir.
  const config::RunSettings settings;
  EXPECT_EQ(golden::goldenFileName(GetParam().id), GetParam().name);
  EXPECT_EQ(goldenFilePath(settings.goldenFilesDir, GetParam().id), testsupport::nativePath(GetParam().path));
}

// The name is the ID with .golden appended, separators and dots untouched, while the path is
// normalised. So "a/../b" keeps the name "a/../b.golden" but gives the path
// "golden_files/b.golden". An empty ID is accepted and gives just ".golden".
INSTANTIATE_TEST_SUITE_P(GoldenFiles, GoldenNameTest,
                         ::testing::Values(NameCase{"T1", "T1.golden", "golden_files/T1.golden"},
                                           NameCase{"", ".golden", "golden_files/.golden"},
                                           NameCase{"sub/T1", "sub/T1.golden", "golden_files/sub/T1.golden"},
                                           NameCase{"a/../b", "a/../b.golden", "golden_files/b.golden"},
                                           NameCase{"../T1", "../T1.golden", "T1.golden"}));

// A response and the exact bytes its golden file must hold. The name becomes part of the test's
// name, so it must be unique in the table and made of letters, digits and underscores, as
// GoogleTest requires.
struct RecordCase {
  const char* name;
  json::MaybeObject response;
  std::string golden;
};

class RecordsTest : public GoldenFilesTest, public ::testing::WithParamInterface<RecordCase> {};

TEST_P(RecordsTest, UpdateWritesTheGoldenForm) {
  EXPECT_TRUE(update(GetParam().response));
  // Comparing the whole directory, not just the one file, also shows that no temporary or received
  // file is left beside it.
  EXPECT_EQ(entriesUnder(goldenDir()), (Files{{"T1.golden", GetParam().golden}}));
  EXPECT_THAT(lines(), ElementsAre("ID: T1, Golden file updated: T1.golden"));
}

TEST_P(RecordsTest, ComparisonWithOwnRecordPasses) {
  // An assertion, because without a record the comparison below would fail for another reason than
  // the one tested.
  ASSERT_TRUE(update(GetParam().response));
  EXPECT_TRUE(compare(GetParam().response));
  EXPECT_THAT(lines(), ElementsAre("ID: T1, Golden file updated: T1.golden",
                                   "ID: T1, Status: Success, Command: sign"));
}

// A response that is absent is recorded as null, not as an empty file. In the text case the tab
// and the line feed become the two-character escapes \t and \n, while <, &, >, / and the two UTF-8
// bytes of the accented letter stay as they are. A response with an error member is recorded like
// any other object.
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

// A golden file's bytes, written by the test itself and not by an update, and whether the response
// must pass against them.
struct CompareCase {
  const char* name;
  json::MaybeObject response;
  std::string golden;
  bool same;
};

class ComparesTest : public GoldenFilesTest, public ::testing::WithParamInterface<CompareCase> {};

TEST_P(ComparesTest, ByteForByte) {
  testsupport::writeTextFile(goldenPath("T1.golden"), GetParam().golden);
  EXPECT_EQ(compare(GetParam().response), GetParam().same);
  EXPECT_THAT(lines(), ElementsAre(GetParam().same ? "ID: T1, Status: Success, Command: sign"
                                                   : "ID: T1, Status: Failure, Command: sign"));
}

// Turns each LF into CR LF. The search resumes two characters on, behind the pair just inserted;
// one character on, it would find the same LF again and never end. With "a\nb" the LF is at 1, the
// text becomes "a\r\nb" and the search goes on at 3. The text must hold bare LFs only, since an
// existing CR LF would become CR CR LF.
std::string crlf(std::string text) {
  for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 2))
    text.replace(at, 1, "\r\n");
  return text;
}

// Its golden form is the three lines of the "NumberAsRecorded" case. The number is kept as text,
// so 1 and 1.0 are different responses although their values are equal.
const json::Object kOne{{"n", json::NumberText{"1"}}};

// Only a CR directly before an LF is dropped, and only one of them: CR CR LF still leaves a CR
// behind and fails, as does a CR after the last LF. The final line feed must be there exactly
// once. "KeysOutOfOrder" fails because the golden form puts "B" before "a", as byte order does
// (0x42 before 0x61). An empty golden file does not stand for null.
INSTANTIATE_TEST_SUITE_P(
    GoldenFiles, ComparesTest,
    ::testing::Values(
        CompareCase{"Equal", exampleResponse(), kExampleGolden, true},
        CompareCase{"NumberAsRecorded", kOne, "{\n  \"n\": 1\n}\n", true},
        CompareCase{"NumberWrittenDifferently", json::Object{{"n", json::NumberText{"1.0"}}},
                    "{\n  \"n\": 1\n}\n", false},
        // A checkout that turned LF into CR LF changes nothing; any other CR counts.
        CompareCase{"CrlfLineBreaks", exampleResponse(), crlf(kExampleGolden), true},
        CompareCase{"SomeLinesCrlf", kOne, "{\r\n  \"n\": 1\n}\r\n", true},
        CompareCase{"LoneCarriageReturn", kOne, "{\r  \"n\": 1\n}\n", false},
        CompareCase{"CarriageReturnTwice", kOne, "{\r\r\n  \"n\": 1\n}\n", false},
        CompareCase{"CarriageReturnAtTheEnd", kOne, "{\n  \"n\": 1\n}\n\r", false},
        CompareCase{"CrlfButNoFinalLineFeed", kOne, "{\r\n  \"n\": 1\r\n}", false},
        CompareCase{"FinalLineFeedMissing", kOne, "{\n  \"n\": 1\n}", false},
        CompareCase{"ExtraLineFeed", kOne, "{\n  \"n\": 1\n}\n\n", false},
        CompareCase{"OtherIndentation", kOne, "{\n    \"n\": 1\n}\n", false},
        CompareCase{"KeysOutOfOrder", json::Object{{"a", true}, {"B", false}},
                    "{\n  \"a\": true,\n  \"B\": false\n}\n", false},
        CompareCase{"EmptyFile", std::nullopt, "", false},
        CompareCase{"NullAgainstEmptyObject", std::nullopt, "{}\n", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(GoldenFilesTest, CommandShownAsGivenEvenEmpty) {
  // Both comparisons use this one file: the empty object matches it and the absent response, whose
  // form is null, does not. The space after "Command:" stays in the line even when the command is
  // empty.
  testsupport::writeTextFile(goldenPath("T1.golden"), "{}\n");
  EXPECT_TRUE(compare(json::Object{}, "T1", ""));
  EXPECT_FALSE(compare(std::nullopt, "T1", ""));
  EXPECT_THAT(lines(), ElementsAre("ID: T1, Status: Success, Command: ",
                                   "ID: T1, Status: Failure, Command: "));
}

TEST_F(GoldenFilesTest, MissingGoldenDirectoryNamesTheFileNotThePath) {
  // From here on goldenPath() is no help, because it still builds on the fixture's own directory.
  // Paths under "absent" are put together by hand below.
  settings_.goldenFilesDir = (temp_.path() / "absent").string();
  std::vector<std::string> errors;
  {
    StderrCapture capture((temp_.path() / "stderr").string());
    EXPECT_FALSE(compare(exampleResponse()));
    // The first comparison has created "absent" by now, but not "sub" in it, so this response
    // cannot be kept. That is why one error line is expected and not two.
    EXPECT_FALSE(compare(exampleResponse(), "sub/T2"));
    errors = capture.lines();
  }
  EXPECT_THAT(lines(), ElementsAre("ID: T1, Golden file not found: T1.golden",
                                   "ID: sub/T2, Golden file not found: sub/T2.golden"));
  // The golden directory is made for the response kept; a subdirectory is not.
  EXPECT_EQ(entriesUnder(temp_.path() / "absent"), (Files{{"T1.golden.received", kExampleGolden}}));
  const std::string subReceived = testsupport::nativePath((temp_.path() / "absent/sub/T2.golden.received").string());
  EXPECT_THAT(errors, ElementsAre(StartsWith("Error writing to golden file " + subReceived + ": ")));
  // No claim about a file that was not written: the log says it could not be
  // kept, and why; -accept would find nothing.
  const std::vector<std::string> entries = detailed_.lines();
  // One entry for each comparison. The second belongs to sub/T2, and so does last_, which holds
  // the latest verdict only.
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_THAT(entries[1], testing::HasSubstr("; the response could not be kept in " + subReceived + " ("));
  EXPECT_THAT(entries[1], testing::EndsWith("); a run with -update records it as the golden file"));
  EXPECT_THAT(entries[1], testing::Not(testing::HasSubstr("-accept")));
  EXPECT_FALSE(last_.receivedNotKept.empty());
}

TEST_F(GoldenFilesTest, AMismatchWhoseResponseCannotBeKeptSaysSoAndOffersNoAccept) {
  testsupport::writeTextFile(goldenPath("T1.golden"), "{}\n");
  // A directory with the received file's name makes keeping the response fail while the golden
  // file itself stays readable. The outcome is therefore still a mismatch and not a missing golden
  // file.
  fs::create_directory(goldenPath("T1.golden.received"));  // in the way of the kept response
  {
    StderrCapture capture((temp_.path() / "stderr").string());
    EXPECT_FALSE(compare(json::Object{{"a", true}}));
  }
  const std::string received = goldenPath("T1.golden.received");
  const std::string entry = detailed_.text;
  EXPECT_THAT(entry, testing::HasSubstr("The response could not be kept in " + received + " ("));
  EXPECT_THAT(entry, testing::HasSubstr("); a run with -update records it"));
  EXPECT_THAT(entry, testing::Not(testing::HasSubstr("To accept this response")));
  // With nothing kept, the reason names the golden file. When the response is kept, it names the
  // received file instead.
  EXPECT_THAT(report::verdictText(last_).reason,
              StartsWith("Golden file differs: " + goldenPath("T1.golden") + " (the response could not be kept: "));
}

TEST_F(GoldenFilesTest, NotFoundKeepsTheResponseAndSaysHowToRecordIt) {
  // An older received file must be overwritten, not kept or appended to, so the directory check
  // below expects the new response's bytes alone.
  testsupport::writeTextFile(goldenPath("T1.golden.received"), "stale\n");
  EXPECT_FALSE(compare(exampleResponse()));
  const std::string golden = goldenPath("T1.golden");
  const std::string received = goldenPath("T1.golden.received");
  EXPECT_EQ(entriesUnder(goldenDir()), (Files{{"T1.golden.received", kExampleGolden}}));
  EXPECT_EQ(last_.kind, requests::Verdict::Kind::kGoldenNotFound);
  EXPECT_EQ(report::verdictText(last_).reason, "Golden file not found: " + golden);
  ASSERT_EQ(detailed_.writes, 1);
  const std::vector<std::string> entry = detailed_.lines();
  ASSERT_EQ(entry.size(), 1u);
  // The cause is the platform's text.
  EXPECT_THAT(entry[0], StartsWith("Golden file not found for message ID T1: " + golden + " ("));
  // The suggested pattern is anchored at both ends, so that it selects T1 and not also an ID such
  // as T10.
  EXPECT_THAT(entry[0], testing::EndsWith("); the response is kept in " + received +
                                          ", which testar -accept '^T1$' (or a run with -update) records as the "
                                          "golden file"));
  // The verdict carries the same text as the detailed log, so the two must change together.
  EXPECT_EQ(entry[0], last_.detail);
}

TEST_F(GoldenFilesTest, DirectoryAtGoldenPathIsNotFound) {
  // Something exists at the path but cannot be read as a file, and that counts as not found, not
  // as a mismatch.
  fs::create_directory(goldenPath("T1.golden"));
  EXPECT_FALSE(compare(exampleResponse()));
  EXPECT_THAT(lines(), ElementsAre("ID: T1, Golden file not found: T1.golden"));
}

TEST_F(GoldenFilesTest, UpdateReplacesAnEarlierGoldenFileWhole) {
  // The old content is far longer than the three bytes that replace it. Overwriting in place
  // without truncating would leave a tail of x behind.
  testsupport::writeTextFile(goldenPath("T1.golden"), std::string(4096, 'x'));
  EXPECT_TRUE(update(json::Object{}));
  EXPECT_EQ(entriesUnder(goldenDir()), (Files{{"T1.golden", "{}\n"}}));
}

TEST_F(GoldenFilesTest, IdWithSeparatorUsesExistingSubdirectory) {
  fs::create_directory(goldenDir() / "sub");
  EXPECT_TRUE(update(json::Object{}, "sub/T1"));
  // entriesUnder() lists directories too, with "<dir>" in place of content, so the expected map
  // needs an entry for "sub" itself.
  EXPECT_EQ(entriesUnder(goldenDir()), (Files{{"sub", "<dir>"}, {"sub/T1.golden", "{}\n"}}));
  EXPECT_THAT(lines(), ElementsAre("ID: sub/T1, Golden file updated: sub/T1.golden"));
}

TEST_F(GoldenFilesTest, MismatchKeepsTheResponseBesideTheGoldenFileAndLogsADiff) {
  testsupport::writeTextFile(goldenPath("T1.golden"), "{\n  \"a\": 1,\n  \"b\": \"old\",\n  \"c\": true\n}\n");
  EXPECT_FALSE(compare(json::Object{{"a", json::NumberText{"1"}}, {"b", "new"}, {"c", true}}));
  EXPECT_THAT(lines(), ElementsAre("ID: T1, Status: Failure, Command: sign"));
  const std::string received = goldenPath("T1.golden.received");
  // The received file holds the response's full golden form, ready to be recorded, and not the
  // diff.
  EXPECT_EQ(testsupport::readTextFile(received), "{\n  \"a\": 1,\n  \"b\": \"new\",\n  \"c\": true\n}\n");
  EXPECT_EQ(last_.kind, requests::Verdict::Kind::kGoldenDiffers);
  EXPECT_EQ(report::verdictText(last_).reason, "Golden file differs: " + received);
  // One entry: the heading line, then the diff on the lines after it.
  EXPECT_EQ(detailed_.writes, 1);
  const std::vector<std::string> entry = detailed_.lines();
  // The next checks index the first three lines, so a shorter entry has to end the test here.
  ASSERT_GE(entry.size(), 3u);
  EXPECT_EQ(entry[0], "Golden file mismatch for message ID T1: " + goldenPath("T1.golden") +
                          " differs from the response, first difference at line 3:");
  EXPECT_EQ(entry[1], "!NOPREFIX!--- " + goldenPath("T1.golden"));
  EXPECT_EQ(entry[2], "!NOPREFIX!+++ " + received);
  // Behind the mark, the first character belongs to the diff: a minus for the golden file's line,
  // a plus for the response's. The two spaces after it are the JSON indentation.
  EXPECT_THAT(entry, testing::Contains("!NOPREFIX!-  \"b\": \"old\","));
  EXPECT_THAT(entry, testing::Contains("!NOPREFIX!+  \"b\": \"new\","));
  EXPECT_EQ(entry.back(), "!NOPREFIX!To accept this response: testar -accept '^T1$'");
}

TEST_F(GoldenFilesTest, MismatchWithACrlfGoldenFileShowsOnlyTheRealChange) {
  testsupport::writeTextFile(goldenPath("T1.golden"), "{\r\n  \"a\": 1,\r\n  \"b\": 2\r\n}\r\n");
  EXPECT_FALSE(compare(json::Object{{"a", json::NumberText{"1"}}, {"b", json::NumberText{"3"}}}));
  const std::vector<std::string> entry = detailed_.lines();
  // The ten lines are the heading, two file names, the hunk header, three unchanged lines, the
  // removed and the added line, and the closing hint. If the CRs counted, all four golden lines
  // would show as changed.
  ASSERT_EQ(entry.size(), 10u);
  EXPECT_THAT(entry[0], testing::EndsWith("differs from the response, first difference at line 3:"));
  // Skips the heading and the two file names at the front and the hint at the end, which leaves
  // the hunk's six lines.
  EXPECT_EQ(std::vector<std::string>(entry.begin() + 3, entry.end() - 1),
            (std::vector<std::string>{"!NOPREFIX!@@ -1,4 +1,4 @@", "!NOPREFIX! {", "!NOPREFIX!   \"a\": 1,",
                                      "!NOPREFIX!-  \"b\": 2", "!NOPREFIX!+  \"b\": 3", "!NOPREFIX! }"}));
}

TEST_F(GoldenFilesTest, MismatchGivesTheTwoSidesSideBySideWhenAsked) {
  testsupport::writeTextFile(goldenPath("T1.golden"), "{\n  \"a\": 1,\n  \"b\": \"old\"\n}\n");
  const golden::SideBySideLimits limits{3, 2048, 128 * 1024};
  // Calls the golden step directly, because compare() passes no limits and returns only whether
  // the verdict passed. Passing limits is what asks for the rows; record() then judges the outcome
  // as usual.
  const golden::GoldenOutcome differs = testGoldenFile(json::Object{{"a", json::NumberText{"1"}}, {"b", "new"}},
                                                       "T1", settings_.goldenFilesDir, detailedLogger_, &limits);
  EXPECT_FALSE(record(differs, "T1", "sign"));
  EXPECT_EQ(differs.path, goldenPath("T1.golden"));
  EXPECT_EQ(differs.receivedPath, goldenPath("T1.golden.received"));
  // One row for each line of the four-line form. A changed line takes a single row with both sides
  // in it, so "b" is at index 2 and the closing brace at 3.
  ASSERT_EQ(differs.sideBySide.size(), 4u);
  EXPECT_EQ(differs.sideBySide[2].kind, golden::DiffRow::Kind::kChanged);
  EXPECT_EQ(differs.sideBySide[2].expected, "  \"b\": \"old\"");
  EXPECT_EQ(differs.sideBySide[2].actual, "  \"b\": \"new\"");
  EXPECT_FALSE(differs.sideBySideCut);

  // Not asked: no rows.
  EXPECT_TRUE(testGoldenFile(json::Object{{"b", "new"}}, "T1", settings_.goldenFilesDir, detailedLogger_)
                  .sideBySide.empty());

  // A missing golden file: where the response was kept, nothing to compare.
  const golden::GoldenOutcome missing =
      testGoldenFile(json::Object{}, "T2", settings_.goldenFilesDir, detailedLogger_, &limits);
  EXPECT_FALSE(record(missing, "T2", "sign"));
  EXPECT_EQ(missing.path, goldenPath("T2.golden"));
  EXPECT_EQ(missing.receivedPath, goldenPath("T2.golden.received"));
  EXPECT_TRUE(missing.sideBySide.empty());
}

// A golden file recorded before a path was ignored: the value there counts
// on neither side, everything else still byte for byte.
TEST_F(GoldenFilesTest, IgnorePathsApplyToAGoldenFileRecordedBeforeThem) {
  const std::string recorded = "{\n  \"a\": 1,\n  \"signingTime\": \"2027-01-04 10:00\"\n}\n";
  common::Result<config::ResponsePaths> paths = config::compileResponsePathList("signingTime");
  ASSERT_TRUE(paths.ok());
  // The response as the exchange hands it over, its ignored values replaced.
  auto answer = [](const char* a) {
    // The placeholder is already in the response when it is compared, so the paths are needed for
    // the golden file's side, which still holds the recorded time.
    return json::Object{{"a", json::NumberText{a}}, {"signingTime", std::string(golden::kIgnoredValue)}};
  };
  // The null pointer stands for the side-by-side limits, so no rows are asked for here.
  auto compareIgnoring = [&](const json::Object& response) {
    return record(testGoldenFile(response, "T1", settings_.goldenFilesDir, detailedLogger_, nullptr, paths.value()),
                  "T1", "sign");
  };

  testsupport::writeTextFile(goldenPath("T1.golden"), recorded);
  EXPECT_TRUE(compareIgnoring(answer("1")));
  EXPECT_EQ(entriesUnder(goldenDir()), (Files{{"T1.golden", recorded}})) << "the golden file is only read";
  // A comparison that passes writes nothing to the detailed log.
  EXPECT_EQ(detailed_.writes, 0);
  // Without the path, the recorded time counts as before.
  EXPECT_FALSE(record(testGoldenFile(answer("1"), "T1", settings_.goldenFilesDir, detailedLogger_), "T1", "sign"));
  // Drops the entry of the failure just provoked, which contains the recorded time and would upset
  // the search for "10:00" below.
  detailed_.text.clear();

  // A real change fails, and the diff shows it alone.
  EXPECT_FALSE(compareIgnoring(answer("2")));
  const std::vector<std::string> entry = detailed_.lines();
  EXPECT_THAT(entry, testing::Contains("!NOPREFIX!-  \"a\": 1,"));
  EXPECT_THAT(entry, testing::Contains("!NOPREFIX!+  \"a\": 2,"));
  // The time must not appear even as an unchanged line of the diff, so the golden side is shown
  // with its ignored value replaced as well.
  for (const std::string& line : entry) EXPECT_EQ(line.find("10:00"), std::string::npos) << line;
  detailed_.text.clear();

  // A CR LF checkout of it compares too.
  testsupport::writeTextFile(goldenPath("T1.golden"), "{\r\n  \"a\": 1,\r\n  \"signingTime\": \"2027\"\r\n}\r\n");
  EXPECT_TRUE(compareIgnoring(answer("1")));

  // A golden file that is not JSON is compared as it is.
  testsupport::writeTextFile(goldenPath("T1.golden"), "{\n  \"a\": 1,\n  \"signingTime\": \"2027\n");
  EXPECT_FALSE(compareIgnoring(answer("1")));
  EXPECT_THAT(detailed_.lines(), testing::Contains("!NOPREFIX!-  \"signingTime\": \"2027"));
}

TEST_F(GoldenFilesTest, AMismatchInALongBase64ValueTellsWhatItDecodesToInBothDiffs) {
  // The head is 9 + 1000 + 10 = 1019 bytes. The golden value adds 6 bytes, since the accented
  // letter takes two, and the response adds 5, which gives the sizes 1025 and 1024 expected below.
  const std::string head = "%PDF-1.7\n" + std::string(1000, '%') + "\n/Author (";
  const std::string old = testsupport::encodeBase64(head + "JO\xC3\x83O)");
  testsupport::writeTextFile(goldenPath("T1.golden"), "{\n  \"signature\": \"" + old + "\"\n}\n");
  const golden::SideBySideLimits limits{3, 2048, 128 * 1024};
  const golden::GoldenOutcome differs =
      testGoldenFile(json::Object{{"signature", testsupport::encodeBase64(head + "JOAO)")}}, "T1",
                     settings_.goldenFilesDir, detailedLogger_, &limits);
  EXPECT_EQ(differs.result, golden::GoldenOutcome::Result::kDiffers);
  const std::vector<std::string> entry = detailed_.lines();
  // Gives the index of a line, or the entry's size when the line is missing. The assertion after
  // the search must therefore come before any use of block as an index.
  const auto at = [&](const std::string& line) { return std::find(entry.begin(), entry.end(), line) - entry.begin(); };
  const std::ptrdiff_t block = at("!NOPREFIX!# the values of golden line 2 and response line 2, decoded from base64:");
  ASSERT_LT(block, static_cast<std::ptrdiff_t>(entry.size()));
  EXPECT_THAT(entry[block - 1], StartsWith("!NOPREFIX!+"));
  EXPECT_THAT(entry[block + 1], StartsWith("!NOPREFIX!#   golden:   PDF document, 1025 bytes, SHA-256 "));
  EXPECT_THAT(entry[block + 2], StartsWith("!NOPREFIX!#   response: PDF document, 1024 bytes, SHA-256 "));
  // The position counts from zero: the head fills bytes 0 to 1018, J and O follow at 1019 and
  // 1020, and the values part at 1021.
  EXPECT_EQ(entry[block + 3], "!NOPREFIX!#   first difference at byte 1021:");
  // The excerpt starts 40 bytes before the difference: 28 percent signs, the 10 bytes from the
  // line feed to the parenthesis, and "JO". The ellipsis stands for what was cut off, and the line
  // feed is shown as an escape to keep the excerpt on one line.
  EXPECT_EQ(entry[block + 4], "!NOPREFIX!#   golden:   \xE2\x80\xA6" + std::string(28, '%') +
                                  "\\n/Author (JO\xC3\x83O)");
  EXPECT_EQ(entry[block + 5], "!NOPREFIX!#   response: \xE2\x80\xA6" + std::string(28, '%') + "\\n/Author (JOAO)");
  EXPECT_EQ(entry[block + 6], "!NOPREFIX! }");

  // The page's rows: the changed pair, then the same lines.
  ASSERT_EQ(differs.sideBySide.size(), 4u);
  // The rows are the opening brace, the changed pair, the decoded note and the closing brace. The
  // note takes a row of its own right after the pair it explains.
  EXPECT_EQ(differs.sideBySide[1].kind, golden::DiffRow::Kind::kChanged);
  EXPECT_EQ(differs.sideBySide[2].kind, golden::DiffRow::Kind::kDecoded);
  EXPECT_THAT(differs.sideBySide[2].note, HasSubstr("\n  first difference at byte 1021:\n"));
}

TEST_F(GoldenFilesTest, PassingComparisonAndUpdateRemoveAStaleReceivedFile) {
  testsupport::writeTextFile(goldenPath("T1.golden"), "{}\n");
  testsupport::writeTextFile(goldenPath("T1.golden.received"), "stale");
  // A stale received file would offer a response that is no longer the latest, so both a pass and
  // an update have to remove it.
  EXPECT_TRUE(compare(json::Object{}));
  EXPECT_FALSE(fs::exists(goldenPath("T1.golden.received")));

  testsupport::writeTextFile(goldenPath("T1.golden.received"), "stale");
  EXPECT_TRUE(update(json::Object{{"x", true}}));
  EXPECT_FALSE(fs::exists(goldenPath("T1.golden.received")));
  EXPECT_EQ(detailed_.writes, 0);
}

TEST_F(GoldenFilesTest, ReceivedFileIsNeverReadOnlyRewritten) {
  testsupport::writeTextFile(goldenPath("T1.golden"), "{}\n");
  // Even a .received file equal to the response does not make it pass.
  testsupport::writeTextFile(goldenPath("T1.golden.received"), "null\n");
  EXPECT_FALSE(compare(std::nullopt));
  EXPECT_EQ(testsupport::readTextFile(goldenPath("T1.golden.received")), "null\n");
  EXPECT_FALSE(compare(json::Object{{"k", "v"}}));
  // This response has a different form from the file left by the comparison before, so it shows
  // that each mismatch writes the received file anew.
  EXPECT_EQ(testsupport::readTextFile(goldenPath("T1.golden.received")), "{\n  \"k\": \"v\"\n}\n");
}

TEST_F(GoldenUpdateFailureTest, MissingSubdirectoryIsACreationError) {
  std::vector<std::string> errors;
  bool passed = true;
  {
    // The capture's file lies beside the golden directory, not in it, so it cannot disturb the
    // check that the directory is still empty.
    StderrCapture capture((temp_.path() / "stderr").string());
    passed = update(exampleResponse(), "sub/T1");
    errors = capture.lines();
  }
  EXPECT_FALSE(passed);
  EXPECT_THAT(lines(), ElementsAre("ID: sub/T1, Status: Failure, Command: sign"));
  // The error output gives the full native path, unlike the synthetic log, which gives only the
  // ID.
  EXPECT_THAT(errors, ElementsAre(StartsWith("Error creating golden file " +
                                             goldenPath("sub/T1.golden") + ": ")));
  EXPECT_THAT(entriesUnder(goldenDir()), IsEmpty());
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
  // Only the start of the message is fixed here, so a failure in creating the file and one in
  // writing it both fit.
  EXPECT_THAT(errors, ElementsAre(StartsWith("Error ")));
  // The directory in the way must survive, and the failed update must leave nothing beside it.
  EXPECT_EQ(entriesUnder(goldenDir()), (Files{{"T1.golden", "<dir>"}}));
}

}  // namespace
}  // namespace golden
