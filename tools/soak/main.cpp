// The soak test: runs the harness on N and then 4N tests against the stand-in
// signer, with a seeded random mix of signer behaviours, checks every run's
// logs and summary, and checks that open descriptors and peak memory do not
// grow with the number of tests, nor memory from one test to the next; then
// on N/4 tests against the stand-in with workers (pings answered at once,
// answers when each is done), checked the same way.
//
//   soak [N] [--seed S] [--no-extra] [--keep]
//
// N defaults to 100000. --seed repeats an earlier mix (the seed is printed);
// --no-extra leaves out messages the signer sends after a reply unasked (extra
// messages and second answers);
// --keep keeps the temporary directory with the catalogues and logs.
// Exit status: 0 when every check passed, 1 when a check failed, 2 when the
// soak could not run.
#include <algorithm>
#include <charconv>
#include <cinttypes>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "child_process.h"
#include "round.h"
#include "scratch.h"

namespace {

using namespace soak;

constexpr std::uint64_t kDefaultTests = 100000;
constexpr std::uint64_t kMostTests = 1000000000;
constexpr std::uint64_t kGrowth = 4;
/// The round against workers has N / kWorkerShare tests.
constexpr std::uint64_t kWorkerShare = 4;
struct Options {
  std::uint64_t tests = kDefaultTests;
  std::uint64_t seed = 0;
  bool seedGiven = false;
  bool extras = true;
  bool keep = false;
};

int usage(const std::string& problem) {
  std::cerr << "soak: " << problem << "\n"
            << "usage: soak [N] [--seed S] [--no-extra] [--keep]\n";
  return 2;
}

/// A decimal number that fits 64 bits, digits only.
bool parseCount(const std::string& text, std::uint64_t& value) {
  const char* end = text.data() + text.size();
  auto [stop, error] = std::from_chars(text.data(), end, value);
  return !text.empty() && error == std::errc() && stop == end;
}

std::string mib(double kib) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f MiB", kib / 1024);
  return text;
}

std::string figureRow(const char* name, const RoundFigures& figures) {
  char row[160];
  std::snprintf(row, sizeof row, "%-4s %10" PRIu64 " %10.1f %12s %16d %12s", name, figures.tests,
                figures.run.seconds, mib(static_cast<double>(figures.run.peakRssKiB)).c_str(),
                figures.run.maxDescriptors,
                mib(static_cast<double>(figures.catalogueBytes) / 1024).c_str());
  return row;
}

int soakRun(const Options& options) {
  const Programs programs{SOAK_TESTAR, SOAK_STANDIN, SOAK_MAKE_TEST_CERTS};
  common::Result<std::filesystem::path> scratch = makeScratchDir();
  if (!scratch.ok()) {
    std::cerr << "soak: cannot run: " << scratch.message() << "\n";
    return 2;
  }
  const std::filesystem::path directory = scratch.value();
  auto finish = [&](int status) {
    if (options.keep) {
      std::cout << "soak: the catalogues and logs are in " << directory.string() << "\n";
    } else {
      removeScratchDir(directory);
    }
    return status;
  };

  common::Result<std::unique_ptr<StandinProcess>> standin =
      StandinProcess::start(programs, directory);
  if (!standin.ok()) {
    std::cerr << "soak: cannot run: " << standin.message() << "\n";
    return finish(2);
  }
  std::cout << "soak: seed " << options.seed << " (add --seed " << options.seed
            << " to repeat this mix)" << (options.extras ? "" : ", without extra messages") << "\n"
            << "soak: stand-in signer at " << standin.value()->url() << "\n";

  std::vector<std::string> failed;
  // One round of `plan` against `signer`; false when it could not run.
  auto round = [&](StandinProcess& signer, const RunPlan& plan, const std::string& name,
                   std::optional<RoundFigures>& figures) {
    std::cout << "soak: running " << plan.tests << " tests" << (plan.pingsAhead ? " against workers" : "")
              << "..." << std::flush;
    Findings findings;
    const std::filesystem::path roundDir = directory / ("run-" + name);
    common::Result<RoundFigures> ran = runRound(programs, signer, plan, roundDir, findings);
    if (!ran.ok()) {
      std::cout << "\n";
      std::cerr << "soak: cannot run: " << ran.message() << "\n";
      return false;
    }
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, " %.1f s\n", ran.value().run.seconds);
    std::cout << seconds << "soak:   mix: " << ran.value().counts.describe() << "\n";
    checkGrowthPerTest(ran.value(), findings, std::cout);
    if (!findings.ok()) {
      std::cout << "soak: in the run of " << plan.tests << " tests" << (plan.pingsAhead ? " against workers" : "")
                << ":\n"
                << findings.report();
      for (const std::string& check : findings.failedChecks())
        failed.push_back(check + " (" + name + " tests)");
    }
    figures = std::move(ran).value();
    if (!options.keep) removeScratchDir(roundDir);
    return true;
  };

  std::vector<RoundFigures> rounds;
  for (std::uint64_t tests : {options.tests, kGrowth * options.tests}) {
    std::optional<RoundFigures> figures;
    if (!round(*standin.value(), RunPlan{options.seed, options.extras, tests}, std::to_string(tests), figures)) {
      return finish(2);
    }
    rounds.push_back(std::move(*figures));
  }

  // A signer whose connection answers pings at once while workers sign:
  // a shorter round of its own (the mix again, from its start).
  std::filesystem::create_directories(directory / "workers");
  common::Result<std::unique_ptr<StandinProcess>> workers =
      StandinProcess::start(programs, directory / "workers", {"--workers"});
  if (!workers.ok()) {
    std::cerr << "soak: cannot run: " << workers.message() << "\n";
    return finish(2);
  }
  const std::uint64_t workerTests = std::max<std::uint64_t>(1, options.tests / kWorkerShare);
  std::optional<RoundFigures> workerRound;
  if (!round(*workers.value(), RunPlan{options.seed, options.extras, workerTests, /*pingsAhead=*/true},
             std::to_string(workerTests) + "-workers", workerRound)) {
    return finish(2);
  }

  Findings growth;
  compareRounds(rounds[0], rounds[1], growth, std::cout);
  if (!growth.ok()) std::cout << growth.report();
  for (const std::string& check : growth.failedChecks()) failed.push_back(check);

  std::cout << "\n     "
            << "     tests    seconds     peak RSS  max descriptors    catalogue\n"
            << figureRow("N", rounds[0]) << "\n"
            << figureRow("4N", rounds[1]) << "\n"
            << figureRow("W", *workerRound) << "\n\n";
  if (failed.empty()) {
    std::cout << "soak: all checks passed\n";
    return finish(0);
  }
  std::cout << "soak: FAILED:";
  for (const std::string& check : failed) std::cout << "\n  " << check;
  std::cout << "\n";
  return finish(1);
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  bool countGiven = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--seed") {
      if (i + 1 >= argc || !parseCount(argv[++i], options.seed))
        return usage("--seed takes a number");
      options.seedGiven = true;
    } else if (arg == "--no-extra") {
      options.extras = false;
    } else if (arg == "--keep") {
      options.keep = true;
    } else if (arg == "-h" || arg == "--help") {
      return usage("soak-tests the harness against the stand-in signer");
    } else if (!countGiven && parseCount(arg, options.tests) && options.tests > 0 &&
               options.tests <= kMostTests) {
      countGiven = true;
    } else {
      return usage("unexpected argument \"" + arg + "\"");
    }
  }
  if (!options.seedGiven) {
    std::random_device device;
    options.seed = std::uint64_t{device()} << 32 | device();
  }
  installInterruptHandler();
  std::signal(SIGPIPE, SIG_IGN);  // a closed output must not stop the clean-up
  return soakRun(options);
}
