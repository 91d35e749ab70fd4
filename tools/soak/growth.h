// The soak test's checks that a run's resources do not grow with its length:
// open descriptors and peak memory compared between a round of N tests and
// one of 4N, and memory measured against the tests done within each round.
#pragma once

#include <cstdint>
#include <ostream>
#include <vector>

#include "child_run.h"
#include "findings.h"
#include "mix.h"

namespace soak {

/// The check names, as reported.
inline constexpr const char* kDescriptorsCheck = "open descriptors do not grow with N";
inline constexpr const char* kMemoryCheck = "peak RSS does not grow with N";
inline constexpr const char* kGrowthPerTestCheck = "memory does not grow from test to test";

/// One round: its size and how testar ran it.
struct RoundFigures {
  std::uint64_t tests = 0;
  std::uint64_t catalogueBytes = 0;
  MixCounts counts;
  std::vector<bool> failing;  ///< Per test of the plan: whether its verdict is a failure.
  ChildRun run;  ///< How testar ran: time, peak RSS, descriptors, memory samples.
};

/// Compares the rounds' descriptors (few, the same in both, and counted at
/// all: a /proc that could not be read fails) and their peak memory (the
/// larger round may grow by what its larger catalogue takes, no more). Writes
/// the growth it saw to `out`.
void compareRounds(const RoundFigures& small, const RoundFigures& large, Findings& findings,
                   std::ostream& out);

/// Measures, within one round, how much testar's resident memory grew per test
/// while its tests ran (from a quarter of them on, once the catalogue is in
/// and the allocator warm), and fails when that is more than what the run
/// keeps by design (the verdict of each failed test, for the list after the
/// summary), or when too few samples were taken to tell. Writes what it
/// measured to `out`.
void checkGrowthPerTest(const RoundFigures& round, Findings& findings, std::ostream& out);

}  // namespace soak
