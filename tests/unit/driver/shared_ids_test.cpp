// Ids that make tests share their files: the warnings, and which tests a later
// one overwrites, where file names keep case apart and where they do not.
#include "driver/shared_ids.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/paths.h"
#include "report/verdict_text.h"

namespace {

using testing::ElementsAreArray;

// The warning expected for an id that occurs more than once; `times` counts all its occurrences,
// the first included.
std::string repeated(const std::string& id, int times) {
  return "Warning: the id " + id + " appears " + std::to_string(times) +
         " times in cat.json; its files are written by each in turn";
}

// The order of the arguments matters: `first` is the spelling that appears earliest in the list,
// `other` a later one that differs from it in case.
std::string caseOnly(const std::string& first, const std::string& other) {
  return "Warning: the ids " + first + " and " + other + " differ only in letter case; on Windows they share their files";
}

// One row of the table. rewrittenLater holds one flag per id, in the same order, and is true where
// a later test writes the same files. namesIgnoreCase changes these flags but not the warnings.
struct SharedIdsCase {
  const char* name;
  std::vector<std::string> ids;
  bool namesIgnoreCase;
  std::vector<std::string> warnings;
  std::vector<bool> rewrittenLater;
};

class SharedIdsTest : public testing::TestWithParam<SharedIdsCase> {};

// The name of the test file passed in appears in the warnings, so "cat.json" here must match the
// text in repeated().
TEST_P(SharedIdsTest, WarnsOncePerIdAndMarksTestsALaterOneOverwrites) {
  const SharedIdsCase& c = GetParam();
  std::vector<driver::TestMessage> tests;
  for (const std::string& id : c.ids) {
    driver::TestMessage test;
    test.ID = id;
    tests.push_back(test);
  }
  const driver::SharedIds shared = driver::findSharedIds(tests, "cat.json", c.namesIgnoreCase);
  // ElementsAreArray compares length and order too, so a surplus warning or a missing flag fails.
  EXPECT_THAT(shared.warnings, ElementsAreArray(c.warnings));
  EXPECT_THAT(shared.rewrittenLater, ElementsAreArray(c.rewrittenLater));
}

// For Caso, caso, CASO, caso the repeated id is warned about first, then each other spelling
// against Caso. Where case counts, only the second test is overwritten, by the fourth; where it
// does not, the first three are. The pairs × and ÷, and the bytes DF and FF, differ just by 0x20,
// as ASCII letter pairs do, so folding by that bit would wrongly join them.
INSTANTIATE_TEST_SUITE_P(
    Ids, SharedIdsTest,
    testing::Values(
        SharedIdsCase{"AllDifferent", {"A", "B", "AB"}, false, {}, {false, false, false}},
        SharedIdsCase{"NoTests", {}, false, {}, {}},
        SharedIdsCase{"RepeatedIdsWarnOnceEachInOrderOfFirstAppearance",
                      {"B", "A", "B", "A", "B", ""},
                      false,
                      {repeated("B", 3), repeated("A", 2)},
                      {true, true, true, false, false, false}},
        SharedIdsCase{"EmptyIdRepeated", {"", "x", ""}, false, {repeated("", 2)}, {true, false, false}},
        SharedIdsCase{"CaseOnlyWarnsOnEveryPlatformButSharesFilesOnlyWhereNamesIgnoreCase",
                      {"Caso", "caso", "CASO", "caso"},
                      false,
                      {repeated("caso", 2), caseOnly("Caso", "caso"), caseOnly("Caso", "CASO")},
                      {false, true, false, false}},
        SharedIdsCase{"CaseOnlyWhereNamesIgnoreCase",
                      {"Caso", "caso", "CASO", "caso"},
                      true,
                      {repeated("caso", 2), caseOnly("Caso", "caso"), caseOnly("Caso", "CASO")},
                      {true, true, true, false}},
        // Portuguese, Greek and Cyrillic letters have cases too; digits,
        // signs and bytes that are not UTF-8 do not.
        SharedIdsCase{"LettersBeyondAscii",
                      {"AÇÃO-1", "ação-1", "Ωμέγα", "ωμέγα", "ДА", "да", "Žluť", "žluť", "1-_", "\xff", "\xdf"},
                      true,
                      {caseOnly("AÇÃO-1", "ação-1"), caseOnly("Ωμέγα", "ωμέγα"), caseOnly("ДА", "да"),
                       caseOnly("Žluť", "žluť")},
                      {true, false, true, false, true, false, true, false, false, false, false}},
        SharedIdsCase{"SignsWithoutCaseStayApart", {"×", "÷", "ß", "ẞ"}, true, {}, {false, false, false, false}}),
    [](const testing::TestParamInfo<SharedIdsCase>& info) { return info.param.name; });

}  // namespace
