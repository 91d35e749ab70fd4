#include "growth.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace soak {
namespace {

/// The harness keeps a handful of descriptors open (standard streams, logs,
/// the connection, its event loop); far fewer than this.
constexpr int kFewDescriptors = 32;
/// A run may catch one more open for a moment (a signed file, a reconnect).
constexpr int kDescriptorSlack = 2;
/// The catalogue is loaded whole, so peak memory legitimately grows with it:
/// by its text (read whole) and the request texts kept from it, so twice its
/// bytes, plus a record per test (six strings, about 200 bytes, twice that
/// while the list of records grows), plus a fixed slack. At 100,000 tests a
/// run takes about 390 bytes a test, so a leak of a few hundred bytes per
/// test (a response, a log line) shows; at the 2,000 of CI the slack lets
/// more pass, which the growth per test catches.
constexpr std::uint64_t kBytesPerCatalogueByte = 2;
constexpr std::uint64_t kBytesPerTestRecord = 400;
constexpr std::int64_t kRssSlackKiB = 16 * 1024;

/// While its tests run, testar keeps the verdict of each failed test (for the
/// list after the summary): its id, command, reason and detail, and room in
/// the list, which grows by doubling. Measured: about 700 bytes a failed
/// test, 200 a test over the mix. A leak of about 200 bytes a test shows
/// above this at CI's 2,000 tests, and of less in longer runs.
constexpr std::int64_t kKeptBytesPerFailedTest = 1200;
/// What the allocator may take in steps (a new arena, a grown vector of kept
/// verdicts) over the measured stretch.
constexpr std::int64_t kGrowthSlackKiB = 256;
/// The measured stretch: from this fraction of the tests to the last sample.
constexpr std::uint64_t kWarmUpDivisor = 4;

std::string mib(double kib) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f MiB", kib / 1024);
  return text;
}

}  // namespace

void compareRounds(const RoundFigures& small, const RoundFigures& large, Findings& findings,
                   std::ostream& out) {
  for (const RoundFigures* round : {&small, &large}) {
    if (round->run.samples == 0) {
      findings.fail(kDescriptorsCheck, "testar's descriptors were never counted in the run of " +
                                           std::to_string(round->tests) +
                                           " tests: /proc/PID/fd could not be read");
    }
  }
  const int most = std::max(small.run.maxDescriptors, large.run.maxDescriptors);
  if (most > kFewDescriptors ||
      std::abs(large.run.maxDescriptors - small.run.maxDescriptors) > kDescriptorSlack) {
    findings.fail(kDescriptorsCheck, "at most " + std::to_string(small.run.maxDescriptors) +
                                         " open with " + std::to_string(small.tests) + " tests, " +
                                         std::to_string(large.run.maxDescriptors) + " with " +
                                         std::to_string(large.tests));
    const RoundFigures& worse =
        large.run.maxDescriptors >= small.run.maxDescriptors ? large : small;
    for (const std::string& descriptor : worse.run.descriptorsAtMax)
      findings.fail(kDescriptorsCheck, descriptor);
  }
  const std::int64_t growth = large.run.peakRssKiB - small.run.peakRssKiB;
  const std::uint64_t moreTests = large.tests > small.tests ? large.tests - small.tests : 1;
  const std::uint64_t moreBytes =
      large.catalogueBytes > small.catalogueBytes ? large.catalogueBytes - small.catalogueBytes : 0;
  const std::int64_t allowed =
      static_cast<std::int64_t>(
          (kBytesPerCatalogueByte * moreBytes + kBytesPerTestRecord * moreTests) / 1024) +
      kRssSlackKiB;
  out << "soak: peak RSS grew by " << mib(static_cast<double>(growth)) << " for " << moreTests
      << " more tests (" << growth * 1024 / static_cast<std::int64_t>(moreTests)
      << " bytes a test) and " << mib(static_cast<double>(moreBytes) / 1024)
      << " more catalogue; allowed: " << mib(static_cast<double>(allowed)) << "\n";
  if (growth > allowed) {
    findings.fail(kMemoryCheck, mib(static_cast<double>(small.run.peakRssKiB)) + " with " +
                                    std::to_string(small.tests) + " tests, " +
                                    mib(static_cast<double>(large.run.peakRssKiB)) + " with " +
                                    std::to_string(large.tests) + "; allowed growth " +
                                    mib(static_cast<double>(allowed)));
  }
}

void checkGrowthPerTest(const RoundFigures& round, Findings& findings, std::ostream& out) {
  const std::uint64_t from = round.tests / kWarmUpDivisor;
  const std::vector<MemorySample>& samples = round.run.memory;
  // The first sample once the warm-up is over, and the last one taken while
  // tests still ran (the summary at the end builds lines of its own).
  auto first = std::find_if(samples.begin(), samples.end(),
                            [&](const MemorySample& s) { return s.tests >= from && s.tests < round.tests; });
  auto last = std::find_if(samples.rbegin(), samples.rend(),
                           [&](const MemorySample& s) { return s.tests < round.tests; });
  const std::uint64_t span =
      first != samples.end() && last != samples.rend() && last->tests > first->tests ? last->tests - first->tests : 0;
  if (span < round.tests / kWarmUpDivisor) {
    findings.fail(kGrowthPerTestCheck, "too few memory samples in the run of " + std::to_string(round.tests) +
                                           " tests to measure (" + std::to_string(samples.size()) +
                                           " samples, over " + std::to_string(span) + " tests)");
    return;
  }
  long highest = first->rssKiB;
  for (auto it = first; it != last.base(); ++it) highest = std::max(highest, it->rssKiB);
  const std::int64_t grownKiB = highest - first->rssKiB;
  const std::int64_t perTest = grownKiB * 1024 / static_cast<std::int64_t>(span);
  std::int64_t failed = 0;
  for (std::uint64_t test = first->tests; test < last->tests && test < round.failing.size(); ++test) {
    failed += round.failing[test] ? 1 : 0;
  }
  const std::int64_t allowedKiB = kKeptBytesPerFailedTest * failed / 1024 + kGrowthSlackKiB;
  out << "soak:   memory grew by " << mib(static_cast<double>(grownKiB)) << " over tests " << first->tests << " to "
      << last->tests << " (" << perTest << " bytes a test, " << failed
      << " of them failed); allowed: " << mib(static_cast<double>(allowedKiB)) << "\n";
  if (grownKiB > allowedKiB) {
    findings.fail(kGrowthPerTestCheck, "in the run of " + std::to_string(round.tests) + " tests, " +
                                           mib(static_cast<double>(grownKiB)) + " over " + std::to_string(span) +
                                           " tests (" + std::to_string(perTest) + " bytes a test); allowed " +
                                           mib(static_cast<double>(allowedKiB)));
  }
}

}  // namespace soak
