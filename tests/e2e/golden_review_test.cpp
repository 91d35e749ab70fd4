// Golden files of real signatures, end to end: volatile values ignored, the
// readable diff of a long line, CR LF checkouts, accepting what was reviewed,
// golden files that no test uses, and catalogues as Windows editors write
// them.
#include <algorithm>
#include <filesystem>
#include <regex>

#include "e2e/run_fixture.h"
#include "support/testar_command.h"

namespace {

namespace fs = std::filesystem;
using e2e::jsonString;
using e2e::RunTest;
using e2e::scriptedEntry;
using testing::Contains;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::StartsWith;

/// An entry signing a PDF of a long document; the stand-in stamps the time
/// of each answer in the response and in the signed document, so the two
/// change on every run. `extraFields` go into the entry.
std::string stampedEntry(const std::string& id, const std::string& extraFields = "") {
  return R"({"id":")" + id + R"(","messageContent":{"command":"sign","type":"pdf","document":")" +
         std::string(3000, 'D') + R"(","standin":{"signingTime":true}})" + extraFields + "}";
}

std::string catalogue(const std::vector<std::string>& entries) {
  std::string text = "[";
  for (std::size_t i = 0; i < entries.size(); ++i) text += (i ? "," : "") + entries[i];
  return text + "]";
}

std::string goldenPath(const std::string& name) { return testsupport::testarPath("golden_files/" + name); }

class GoldenReviewTest : public RunTest {
 protected:
  std::vector<std::string> errors(const testsupport::ProcessOutcome& outcome) const {
    return testsupport::stripTimestamps(outcome.err);
  }
};

TEST_F(GoldenReviewTest, ASigningTimeThatChangesEveryRunPassesOnlyWhenIgnored) {
  const std::string plain = catalogue({stampedEntry("PDF-1")});
  ASSERT_EQ(runCatalogue(plain, {"-update"}).exitStatus, 0);
  auto changed = runCatalogue(plain, {"-test-golden"});
  EXPECT_EQ(changed.exitStatus, 1);
  EXPECT_THAT(synthetic(), ElementsAre("ID: PDF-1, Status: Failure, Command: sign"));

  // The signature line (line 2) is cut around where the time changed it,
  // and the signing time line (line 3) stands whole.
  const std::vector<std::string> details = detailed();
  const auto position = std::find_if(details.begin(), details.end(), [](const std::string& line) {
    return std::regex_match(line, std::regex("!NOPREFIX!@@ line 2, column [0-9]+ @@"));
  });
  ASSERT_NE(position, details.end()) << testing::PrintToString(details);
  const std::size_t column = std::stoul(position->substr(std::string("!NOPREFIX!@@ line 2, column ").size()));
  EXPECT_GT(column, 80u);
  ASSERT_GE(details.end() - position, 5);
  // The removed lines, then the added ones; the added signature is cut as
  // the removed one was.
  EXPECT_THAT(position[2], StartsWith("!NOPREFIX!-  \"signingTime\": \"20"));
  EXPECT_THAT(position[4], StartsWith("!NOPREFIX!+  \"signingTime\": \"20"));
  for (const std::string& cut : {position[1], position[3]}) {
    EXPECT_THAT(cut, testing::MatchesRegex("!NOPREFIX![-+]\xE2\x80\xA6.*\xE2\x80\xA6"));
    EXPECT_LE(cut.size(), std::string("!NOPREFIX!-").size() + 160 + 6);
  }
  EXPECT_THAT(details, Contains("!NOPREFIX!To accept this response: testar -accept '^PDF-1$'"));
  // The .received file holds the whole response.
  EXPECT_GT(file("golden_files/PDF-1.golden.received").size(), 4000u);

  // Ignored in the entry, or with -ignore, the two values no longer count.
  const std::string ignoring = catalogue({stampedEntry("PDF-1", R"(,"ignore":["signingTime","signature"])")});
  ASSERT_EQ(runCatalogue(ignoring, {"-update"}).exitStatus, 0);
  EXPECT_EQ(file("golden_files/PDF-1.golden"),
            "{\n  \"signature\": \"(ignored)\",\n  \"signingTime\": \"(ignored)\"\n}\n");
  auto ignored = runCatalogue(ignoring, {"-test-golden"});
  EXPECT_EQ(ignored.exitStatus, 0) << ignored.out;
  EXPECT_FALSE(exists("golden_files/PDF-1.golden.received"));
  auto byOption = runCatalogue(plain, {"-test-golden", "-ignore", "signingTime,signature"});
  EXPECT_EQ(byOption.exitStatus, 0) << byOption.out;
  // The signed file is the whole signature all the same.
  EXPECT_THAT(file("arquivos-assinados/PDF-1.pdf"), StartsWith("%PDF-1.4\n% signed by the stand-in signer\n% signed at 20"));
}

// Golden files recorded before a value was ignored: -ignore or the entry's
// ignore makes them pass without recording them again.
TEST_F(GoldenReviewTest, IgnoringAValueLaterNeedsNoNewGoldenFiles) {
  const std::string plain = catalogue({stampedEntry("PDF-1")});
  ASSERT_EQ(runCatalogue(plain, {"-update"}).exitStatus, 0);
  const std::string recorded = file("golden_files/PDF-1.golden");
  ASSERT_THAT(recorded, HasSubstr("\"signingTime\": \"20"));

  auto byOption = runCatalogue(plain, {"-test-golden", "-ignore", "signingTime,signature"});
  EXPECT_EQ(byOption.exitStatus, 0) << byOption.out;
  EXPECT_THAT(synthetic(), ElementsAre("ID: PDF-1, Status: Success, Command: sign"));
  const std::string ignoring = catalogue({stampedEntry("PDF-1", R"(,"ignore":["signingTime","signature"])")});
  auto byEntry = runCatalogue(ignoring, {"-test-golden"});
  EXPECT_EQ(byEntry.exitStatus, 0) << byEntry.out;
  EXPECT_FALSE(exists("golden_files/PDF-1.golden.received"));
  EXPECT_EQ(file("golden_files/PDF-1.golden"), recorded) << "only read";

  // Another change still fails, and the diff shows it, not the recorded time.
  const std::string other = catalogue({stampedEntry("PDF-1", R"(,"ignore":["signingTime"])")});
  auto changed = runCatalogue(other, {"-test-golden"});
  EXPECT_EQ(changed.exitStatus, 1);
  EXPECT_THAT(synthetic(), ElementsAre("ID: PDF-1, Status: Failure, Command: sign"));
  for (const std::string& line : detailed()) {
    EXPECT_THAT(line, testing::Not(testing::MatchesRegex(".*signingTime\": \"20.*"))) << "the time counts on neither side";
  }
  // The signature changed with the time it holds; the time stands ignored on both sides.
  EXPECT_THAT(detailed(), Contains("!NOPREFIX!@@ -1,4 +1,4 @@"));
  EXPECT_THAT(detailed(), Contains("!NOPREFIX!   \"signingTime\": \"(ignored)\""));
}

TEST_F(GoldenReviewTest, AcceptRecordsExactlyTheReviewedResponses) {
  auto withReplies = [](const std::string& a, const std::string& b) {
    return catalogue({scriptedEntry("A", a), scriptedEntry("B", b), scriptedEntry("C", R"({"same":true})")});
  };
  ASSERT_EQ(runCatalogue(withReplies(R"({"v":1})", R"({"v":1})"), {"-update"}).exitStatus, 0);
  ASSERT_EQ(runCatalogue(withReplies(R"({"v":2})", R"({"v":3})"), {"-test-golden"}).exitStatus, 1);
  ASSERT_TRUE(exists("golden_files/A.golden.received"));
  ASSERT_TRUE(exists("golden_files/B.golden.received"));

  // No signer is needed: the one of the run is stopped first.
  signer_.reset();
  auto accepted = runTestar({"-accept", "^A$"});
  EXPECT_EQ(accepted.exitStatus, 0) << accepted.err;
  EXPECT_EQ(accepted.out, "Golden file accepted: " + goldenPath("A.golden") + "\nAccepted 1 golden files.\n");
  EXPECT_EQ(accepted.err, "");
  EXPECT_EQ(file("golden_files/A.golden"), "{\n  \"v\": 2\n}\n");
  EXPECT_FALSE(exists("golden_files/A.golden.received"));
  EXPECT_EQ(file("golden_files/B.golden"), "{\n  \"v\": 1\n}\n");

  auto none = runTestar({"-accept", "^Z$"});
  EXPECT_EQ(none.exitStatus, 1);
  EXPECT_EQ(none.out, "");
  EXPECT_THAT(errors(none), ElementsAre("No golden file to accept matches -accept ^Z$"));

  auto rest = runTestar({"-accept="});
  EXPECT_EQ(rest.exitStatus, 0) << rest.err;
  EXPECT_EQ(rest.out, "Golden file accepted: " + goldenPath("B.golden") + "\nAccepted 1 golden files.\n");

  // The run after passes with the same answers.
  signer_ = std::make_unique<testsupport::StandinSigner>();
  auto after = runCatalogue(withReplies(R"({"v":2})", R"({"v":3})"), {"-test-golden"});
  EXPECT_EQ(after.exitStatus, 0) << after.out;
}

TEST_F(GoldenReviewTest, AcceptGoesWithNeitherGoldenMode) {
  for (const char* mode : {"-update", "-test-golden"}) {
    SCOPED_TRACE(mode);
    auto outcome = runTestar({"-accept", "x", mode});
    EXPECT_EQ(outcome.exitStatus, 2);
    EXPECT_THAT(outcome.err, StartsWith(std::string("-accept cannot be combined with ") + mode + "\nUsage of "));
  }
}

TEST_F(GoldenReviewTest, AMissingGoldenFileLeavesTheResponseToAccept) {
  auto outcome = runCatalogue(catalogue({scriptedEntry("N", R"({"k":1})")}), {"-test-golden"});
  EXPECT_EQ(outcome.exitStatus, 1);
  EXPECT_EQ(file("golden_files/N.golden.received"), "{\n  \"k\": 1\n}\n");
  EXPECT_THAT(detailed(), Contains(HasSubstr("testar -accept '^N$' (or a run with -update) records as the golden file")));
  signer_.reset();
  ASSERT_EQ(runTestar({"-accept", "^N$"}).exitStatus, 0);
  EXPECT_EQ(file("golden_files/N.golden"), "{\n  \"k\": 1\n}\n");
}

TEST_F(GoldenReviewTest, ACrlfCheckoutOfAGoldenFileMatches) {
  fs::create_directories(dir_.path() / "golden_files");
  testsupport::writeTextFile(dir_.path() / "golden_files/W.golden", "{\r\n  \"k\": \"v\"\r\n}\r\n");
  auto outcome = runCatalogue(catalogue({scriptedEntry("W", R"({"k":"v"})")}), {"-test-golden"});
  EXPECT_EQ(outcome.exitStatus, 0) << outcome.out;
  EXPECT_THAT(synthetic(), ElementsAre("ID: W, Status: Success, Command: sign"));
}

TEST_F(GoldenReviewTest, GoldenFilesThatNoTestUsesAreNamedAfterAWholeRun) {
  const std::string cat = catalogue({scriptedEntry("A", "{}")});
  ASSERT_EQ(runCatalogue(cat, {"-update"}).exitStatus, 0);
  testsupport::writeTextFile(dir_.path() / "golden_files/old.golden", "{}\n");
  testsupport::writeTextFile(dir_.path() / "golden_files/sub/gone.golden", "{}\n");
  auto whole = runCatalogue(cat, {"-test-golden"});
  EXPECT_EQ(whole.exitStatus, 0);
  EXPECT_THAT(errors(whole), ElementsAre("Warning: golden files that no test uses: " + goldenPath("old.golden") +
                                         ", " + goldenPath("sub/gone.golden")));
  // Not after a run of some tests, nor in update mode.
  EXPECT_THAT(errors(runCatalogue(cat, {"-test-golden", "-run", "A"})), IsEmpty());
  EXPECT_THAT(errors(runCatalogue(cat, {"-update"})), IsEmpty());
}

TEST_F(GoldenReviewTest, RecordingAnErrorResponseIsWarnedOfUnlessTheTestExpectsOne) {
  auto outcome = runCatalogue(catalogue({
      scriptedEntry("E", R"({"error":"refused"})"),
      scriptedEntry("X", R"({"error":"refused"})", R"(,"expectedToFail":true)"),
  }), {"-update"});
  EXPECT_EQ(outcome.exitStatus, 0);
  EXPECT_THAT(synthetic(), ElementsAre("ID: E, Golden file updated: E.golden", "ID: X, Golden file updated: X.golden"));
  EXPECT_THAT(errors(outcome), ElementsAre("Warning: " + goldenPath("E.golden") +
                                           " records an error response for a test that is not expected to fail"));
}

TEST_F(GoldenReviewTest, CataloguesFromWindowsEditorsLoadAndWhatTheyHoldIsSaid) {
  // A byte-order mark, a Latin-1 "café" and a misspelt key.
  const std::string text = "\xEF\xBB\xBF[\r\n" + scriptedEntry("T", "{}", ",\"description\":\"caf\xE9\"") +
                           ",\r\n" + scriptedEntry("U", "{}", ",\"expectedToFial\":true") + "]\r\n";
  auto outcome = runCatalogue(text);
  EXPECT_EQ(outcome.exitStatus, 0) << outcome.err;
  EXPECT_THAT(synthetic(), ElementsAre("ID: T, Status: Success, Command: sign", "ID: U, Status: Success, Command: sign"));
  const std::string line2 = scriptedEntry("T", "{}", ",\"description\":\"caf\xE9\"");
  EXPECT_THAT(errors(outcome),
              ElementsAre("Warning: cat.json is not valid UTF-8 at line 2, column " + std::to_string(line2.find('\xE9') + 1) +
                              "; such bytes are read as U+FFFD",
                          "Warning: the key expectedToFial of entry U is not one that testar reads"));

  auto broken = runCatalogue("\xEF\xBB\xBF[\n{\"id\": \"a\",}\n]");
  EXPECT_EQ(broken.exitStatus, 1);
  EXPECT_THAT(errors(broken), Contains("Error unmarshalling test messages: cat.json: JSON syntax error at line 2, "
                                       "column 12 (offset 16): expected a string key"));
}

TEST_F(GoldenReviewTest, AnIgnoreThatIsNotAListOfPathsEndsTheRun) {
  auto outcome = runCatalogue(R"([{"id":"A","ignore":"signature","messageContent":{}}])");
  EXPECT_EQ(outcome.exitStatus, 1);
  EXPECT_THAT(errors(outcome), Contains("Error unmarshalling test messages: cat.json, line 1, column 21, entry #1 "
                                        "(id \"A\"): the ignore value is not a list of texts (it is a string)"));
  auto option = runTestar({"-ignore", "a..b"});
  EXPECT_EQ(option.exitStatus, 2);
  EXPECT_THAT(option.err, StartsWith("invalid value \"a..b\" for flag -ignore: the path \"a..b\" has an empty segment\n"));
}

}  // namespace
