// The soak test's resource checks: figures of healthy rounds pass, and each
// kind of growth (or a measurement that could not be made) fails the check
// named for it. Figures are made up to the shapes real rounds have.
#include "growth.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace soak;

constexpr std::uint64_t kTests = 2000;

/// A round of `tests` tests as a healthy run gives it: a dozen descriptors
/// counted many times, a peak that grows with the catalogue, memory flat
/// while the tests run, one test in four failing.
RoundFigures healthyRound(std::uint64_t tests) {
  RoundFigures round;
  round.tests = tests;
  round.catalogueBytes = 125 * tests;
  round.run.maxDescriptors = 12;
  round.run.samples = 300;
  round.run.peakRssKiB = static_cast<long>(10 * 1024 + tests / 2);
  for (std::uint64_t i = 0; i < tests; ++i) round.failing.push_back(i % 4 == 0);
  for (std::uint64_t done = 0; done <= tests; done += tests / 100) {
    round.run.memory.push_back({done, 10 * 1024});
  }
  return round;
}

/// Adds `bytes` per test done (and `perFailed` per failed test done) to the
/// samples from `from` on.
void grow(RoundFigures& round, std::int64_t bytes, std::int64_t perFailed = 0, std::uint64_t from = 0) {
  for (MemorySample& sample : round.run.memory) {
    if (sample.tests < from) continue;
    std::int64_t failed = 0;
    for (std::uint64_t t = from; t < sample.tests && t < round.failing.size(); ++t) failed += round.failing[t];
    sample.rssKiB += static_cast<long>((bytes * static_cast<std::int64_t>(sample.tests - from) + perFailed * failed) / 1024);
  }
}

Findings compare(const RoundFigures& small, const RoundFigures& large) {
  Findings findings;
  std::ostringstream out;
  compareRounds(small, large, findings, out);
  return findings;
}

Findings perTest(const RoundFigures& round) {
  Findings findings;
  std::ostringstream out;
  checkGrowthPerTest(round, findings, out);
  return findings;
}

TEST(SoakGrowthTest, HealthyRoundsPass) {
  const RoundFigures small = healthyRound(kTests), large = healthyRound(4 * kTests);
  Findings compared = compare(small, large);
  EXPECT_TRUE(compared.ok()) << compared.report();
  for (const RoundFigures* round : {&small, &large}) {
    Findings measured = perTest(*round);
    EXPECT_TRUE(measured.ok()) << measured.report();
  }
  RoundFigures keepsFailedVerdicts = healthyRound(4 * kTests);
  grow(keepsFailedVerdicts, 0, 700);  // what the list of failed tests takes
  Findings kept = perTest(keepsFailedVerdicts);
  EXPECT_TRUE(kept.ok()) << kept.report();
  RoundFigures summaryAtTheEnd = healthyRound(kTests);
  summaryAtTheEnd.run.memory.push_back({kTests, 40 * 1024});  // once every test is done
  Findings summary = perTest(summaryAtTheEnd);
  EXPECT_TRUE(summary.ok()) << summary.report();
}

TEST(SoakGrowthTest, EachFaultIsCaughtByItsCheck) {
  struct Case {
    const char* fault;
    const char* check;
    std::function<void(RoundFigures& small, RoundFigures& large)> change;
  };
  const std::vector<Case> cases = {
      {"descriptors never counted in the small round", kDescriptorsCheck,
       [](RoundFigures& small, RoundFigures&) { small.run.samples = 0; }},
      {"descriptors never counted in the large round", kDescriptorsCheck,
       [](RoundFigures&, RoundFigures& large) {
         large.run.samples = 0;
         large.run.maxDescriptors = 0;
       }},
      {"a descriptor left open every few tests", kDescriptorsCheck,
       [](RoundFigures&, RoundFigures& large) { large.run.maxDescriptors = 15; }},
      {"too many descriptors in both", kDescriptorsCheck,
       [](RoundFigures& small, RoundFigures& large) { small.run.maxDescriptors = large.run.maxDescriptors = 40; }},
      {"a peak that grows by 3 KB a test", kMemoryCheck,
       [](RoundFigures&, RoundFigures& large) { large.run.peakRssKiB += 3 * 3 * kTests; }},
      {"memory that grows by 600 bytes a test", kGrowthPerTestCheck,
       [](RoundFigures& small, RoundFigures&) { grow(small, 600); }},
      {"a leak once the warm-up is over", kGrowthPerTestCheck,
       [](RoundFigures&, RoundFigures& large) { grow(large, 800, 0, 2 * kTests); }},
      {"a failed test keeping 2.5 KB", kGrowthPerTestCheck,
       [](RoundFigures& small, RoundFigures&) { grow(small, 0, 2500); }},
      {"no memory samples", kGrowthPerTestCheck,
       [](RoundFigures& small, RoundFigures&) { small.run.memory.clear(); }},
      {"samples only in the first quarter", kGrowthPerTestCheck,
       [](RoundFigures& small, RoundFigures&) {
         std::erase_if(small.run.memory, [](const MemorySample& s) { return s.tests > kTests / 4 + 10; });
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault);
    RoundFigures small = healthyRound(kTests), large = healthyRound(4 * kTests);
    c.change(small, large);
    Findings findings = compare(small, large);
    for (const RoundFigures* round : {&small, &large}) {
      std::ostringstream out;
      checkGrowthPerTest(*round, findings, out);
    }
    EXPECT_TRUE(findings.failed(c.check)) << "not caught; findings:\n" << findings.report();
    EXPECT_EQ(findings.failedChecks().size(), 1u) << findings.report();
  }
}

}  // namespace
