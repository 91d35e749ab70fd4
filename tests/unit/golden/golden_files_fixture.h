// What the golden-file tests share: a fresh golden directory, the logs in
// memory, and an example response with its golden form.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "config/settings.h"
#include "golden/comparison.h"
#include "golden/recording.h"
#include "json/value.h"
#include "logging/line_logger.h"
#include "report/verdict_tally.h"
#include "requests/judge.h"
#include "support/capture.h"
#include "support/golden_form_example.h"
#include "support/memory_sink.h"
#include "support/native_path.h"
#include "support/temp_dir.h"

namespace golden_test {

using golden::testGoldenFile;
using golden::updateGoldenFile;
using requests::Verdict;

using testsupport::exampleResponse;
using testsupport::kExampleGolden;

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
    return record(updateGoldenFile(response, id, settings_.goldenFilesDir), id, "sign");
  }
  bool compare(const json::MaybeObject& response, const std::string& id = "T1",
               const std::string& command = "sign") {
    return record(testGoldenFile(json::MaybeObject(response), id, settings_.goldenFilesDir, detailedLogger_), id, command);
  }
  /// Judges an answer to `id` (of `command`) on the golden step's outcome.
  bool record(const golden::GoldenOutcome& golden, const std::string& id, const std::string& command) {
    requests::ExchangeInput test;
    test.messageID = id;
    requests::ExchangeOutcome answered;
    answered.ending = requests::ExchangeOutcome::Ending::kAnswered;
    answered.command = command;
    last_ = requests::judge(test, answered, golden);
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
    EXPECT_EQ(testsupport::entriesUnder(goldenDir()), (std::map<std::string, std::string>{{"T1.golden", earlierBytes_}}));
  }

  const json::Object earlier_{{"n", json::NumberText{"1"}}, {"s", "earlier"}};
  const json::Object bigger_{{"s", std::string(64 * 1024, 'y')}};
  std::string earlierBytes_;
};

}  // namespace golden_test
