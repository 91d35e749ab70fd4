// Ids of tens of thousands of characters and more against -run and -accept
// filters that backtrack: the run selects what the filter selects, and ends
// with its summary and reports; nothing crashes.
#include <filesystem>
#include <string>
#include <vector>

#include "config/id_filter.h"
#include "e2e/run_fixture.h"
#include "support/testar_command.h"

namespace {

namespace fs = std::filesystem;
using e2e::RunTest;
using e2e::scriptedEntry;
using testing::Contains;
using testing::ElementsAre;
using testing::HasSubstr;

/// "ABAB...", `length` characters.
std::string alternating(std::size_t length) {
  std::string id(length, 'A');
  for (std::size_t i = 1; i < length; i += 2) id[i] = 'B';
  return id;
}

struct LongIdCase {
  const char* name;
  const char* filter;
};

class LongIdRunTest : public RunTest, public testing::WithParamInterface<LongIdCase> {};

TEST_P(LongIdRunTest, EndsWithItsSummaryAndReports) {
  const std::vector<std::string> ids = {"AB", alternating(50'000), alternating(1'000'000), "ABC"};
  std::string catalogue = "[";
  for (std::size_t i = 0; i < ids.size(); ++i) catalogue += (i ? "," : "") + scriptedEntry(ids[i], "{}");
  catalogue += "]";
  // What the run must select is what the filter selects: whether the matcher
  // gives up on a long id depends on its bounds, not on this test.
  common::Result<config::IdFilter> filter = config::IdFilter::compile(GetParam().filter);
  ASSERT_TRUE(filter.ok()) << filter.message();
  std::vector<std::string> expected;
  for (const std::string& id : ids) {
    if (filter.value().matches(id)) expected.push_back("ID: " + id + ", Status: Success, Command: sign");
  }
  ASSERT_FALSE(filter.value().matches("ABC"));
  ASSERT_TRUE(filter.value().matches("AB"));

  auto outcome = runCatalogue(catalogue, {"-run", GetParam().filter, "-junit", "report.xml", "-html", "report.html"});

  EXPECT_EQ(outcome.exitStatus, 0) << outcome.err.substr(0, 2000);
  EXPECT_EQ(outcome.err, "");
  EXPECT_EQ(synthetic(), expected);
  const auto console = consoleLines(outcome);
  EXPECT_THAT(console, Contains("Total de testes: " + std::to_string(expected.size())));
  EXPECT_THAT(console, Contains(HasSubstr("Testes concluídos.")));
  EXPECT_THAT(file("report.xml"), HasSubstr("tests=\"" + std::to_string(expected.size()) + "\""));
  EXPECT_THAT(file("report.html"), HasSubstr("</html>"));
}

INSTANTIATE_TEST_SUITE_P(
    Filters, LongIdRunTest,
    testing::Values(LongIdCase{"Alternation", "^(A|B)+$"}, LongIdCase{"Nested", "^((A|B)+)+$"},
                    LongIdCase{"NestedGroups", "^((A)|(B))*$"}, LongIdCase{"NoCapture", "^(?:A|B)+$"}),
    [](const testing::TestParamInfo<LongIdCase>& info) { return info.param.name; });

TEST_F(RunTest, LongIdsMatchedWithoutBacktrackingAllRun) {
  // An expression that keeps no state per character finds even the longest ids.
  const std::string longest = alternating(1'000'000);
  auto outcome = runCatalogue("[" + scriptedEntry(alternating(50'000), "{}") + "," + scriptedEntry(longest, "{}") + "]",
                              {"-run", "^(?:A|B)+$", "-junit", "report.xml"});

  EXPECT_EQ(outcome.exitStatus, 0) << outcome.err.substr(0, 2000);
  EXPECT_THAT(consoleLines(outcome), Contains("Total de testes: 2"));
  EXPECT_THAT(file("report.xml"), HasSubstr("<testcase name=\"" + longest + "\""));
}

TEST_F(RunTest, AcceptMatchesTheLongestIdAGoldenFileNameHolds) {
  // Linux takes names of up to 255 bytes, and the longest name accepting
  // uses is the temporary file it renames, ".ID.golden.tmp-XXXXXX"; Windows
  // limits whole paths to 260 characters.
  const std::string suffix = ".golden.received";
  const std::size_t length = testsupport::testarUnderWine() ? 120 : 255 - std::string(".").size() -
                                                                       std::string(".golden.tmp-XXXXXX").size();
  const std::string id = alternating(length);
  fs::create_directories(dir_.path() / "golden_files");
  testsupport::writeTextFile(dir_.path() / "golden_files" / (id + suffix), "{\n  \"v\": 2\n}\n");
  signer_.reset();  // -accept needs no signer

  auto accepted = runTestar({"-accept", "^((A|B)+)+$"});

  EXPECT_EQ(accepted.exitStatus, 0) << accepted.err;
  EXPECT_EQ(accepted.err, "");
  EXPECT_EQ(accepted.out, "Golden file accepted: " + testsupport::testarPath("golden_files/" + id + ".golden") +
                              "\nAccepted 1 golden files.\n");
  EXPECT_EQ(file("golden_files/" + id + ".golden"), "{\n  \"v\": 2\n}\n");
}

}  // namespace
