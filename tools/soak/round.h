// One round of the soak test: a catalogue of N tests run by the harness
// against the stand-in signer, watched while it runs and checked afterwards.
#pragma once

#include <cstdint>
#include <filesystem>

#include "checks.h"
#include "child_process.h"
#include "common/result.h"
#include "findings.h"
#include "growth.h"
#include "mix.h"
#include "standin_process.h"

namespace soak {

/// Check names of a round besides those of checkRun.
inline constexpr const char* kRunEnds = "the run ends";
inline constexpr const char* kStandinRuns = "the stand-in signer keeps running";

/// Writes the catalogue of `plan` to `directory`/catalogue.json, runs testar
/// on it in `directory` and checks the run; failed checks go to `findings`.
/// An error means the round could not be set up (nothing was checked).
common::Result<RoundFigures> runRound(const Programs& programs, StandinProcess& standin,
                                      const RunPlan& plan, const std::filesystem::path& directory,
                                      Findings& findings);

}  // namespace soak
