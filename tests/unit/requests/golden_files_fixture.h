// What the golden-file tests share: a fresh golden directory, the logs in
// memory, and an example response with its golden form.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "capture.h"
#include "config/settings.h"
#include "json/value.h"
#include "logging/line_logger.h"
#include "report/run_report.h"
#include "requests/golden_files.h"
#include "requests/judge.h"
#include "support/memory_sink.h"
#include "support/native_path.h"
#include "support/temp_dir.h"

namespace requests_test {

using requests::testGoldenFile;
using requests::updateGoldenFile;
using requests::Verdict;

/// Members arriving in the order e, b, a, B; the map keeps them sorted.
inline json::Object exampleResponse() {
  return json::Object{
      {"e", json::Array{}},
      {"b", json::Object{{"d", nullptr}, {"c", true}}},
      {"a", json::Array{"x", json::Object{}}},
      {"B", json::NumberText{"1.50"}},
  };
}

inline const char* const kExampleGolden =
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
/// written from the verdict that each golden step's outcome gives as the
/// run's reporting does, and the detailed log in memory.
class GoldenFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    settings_.goldenFilesDir = goldenDir().string();
    std::filesystem::create_directory(goldenDir());
  }

  std::filesystem::path goldenDir() const { return temp_.path() / "golden"; }
  std::string goldenPath(const std::string& name) const {
    return testsupport::nativePath((goldenDir() / name).string());
  }
  bool update(const json::MaybeObject& response, const std::string& id = "T1") {
    return record(updateGoldenFile(response, id, settings_), id, "sign");
  }
  bool compare(const json::MaybeObject& response, const std::string& id = "T1",
               const std::string& command = "sign") {
    return record(testGoldenFile(json::MaybeObject(response), id, settings_, detailedLogger_), id, command);
  }
  /// Judges an answer to `id` (of `command`) on the golden step's outcome.
  bool record(const requests::GoldenOutcome& golden, const std::string& id, const std::string& command) {
    requests::TestInput test;
    test.messageID = id;
    requests::ExchangeOutcome answered;
    answered.ending = requests::ExchangeOutcome::Ending::kAnswered;
    answered.command = command;
    last_ = requests::judge(test, answered, 0, golden);
    syntheticLogger_.log(report::syntheticLine(last_));
    return last_.passed();
  }
  std::vector<std::string> lines() const { return synthetic_.lines(); }

  testsupport::TempDir temp_;
  config::RunSettings settings_;
  testsupport::MemorySink synthetic_, detailed_;
  logging::LineLogger syntheticLogger_{synthetic_};
  logging::LineLogger detailedLogger_{detailed_};
  Verdict last_;
};

/// Update failures: the error output captured, the earlier golden file kept.
class GoldenUpdateFailureTest : public GoldenFilesTest {
 protected:
  /// Records `earlier` as the golden file of T1 and forgets its line.
  void recordEarlier() {
    ASSERT_TRUE(update(earlier_));
    synthetic_.text.clear();
    earlierBytes_ = testsupport::readTextFile(goldenPath("T1.golden"));
    ASSERT_FALSE(earlierBytes_.empty());
  }
  /// The golden file is exactly what recordEarlier() left, with nothing beside it.
  void expectEarlierKept() {
    EXPECT_EQ(entriesUnder(goldenDir()), (std::map<std::string, std::string>{{"T1.golden", earlierBytes_}}));
  }

  const json::Object earlier_{{"n", json::NumberText{"1"}}, {"s", "earlier"}};
  const json::Object bigger_{{"s", std::string(64 * 1024, 'y')}};
  std::string earlierBytes_;
};

}  // namespace requests_test
