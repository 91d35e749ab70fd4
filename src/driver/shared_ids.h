// Tests whose ids make them share output files: the signed files, the golden
// file and its ".received" file are all named after the id, so tests with the
// same id write them in turn, and on Windows so do ids that differ only in
// letter case.
#pragma once

#include <string>
#include <vector>

#include "config/settings.h"
#include "driver/catalogue.h"

namespace driver {

/// What the ids of a run's tests share.
struct SharedIds {
  /// The error output's warnings, each once: "Warning: the id %s appears %d
  /// times in %s; its files are written by each in turn" per repeated id, then
  /// "Warning: the ids %s and %s differ only in letter case; on Windows they
  /// share their files" per spelling after an id's first one. In the order
  /// the ids first appear.
  std::vector<std::string> warnings;
  /// Per test: a later test of the run writes the same files (the same id, or
  /// where file names ignore case the same id in another case).
  std::vector<bool> rewrittenLater;
};

/// Looks at the ids of `tests`, the tests a run runs, read from `cataloguePath`.
/// `namesIgnoreCase`: whether this platform's file names ignore letter case.
SharedIds findSharedIds(const std::vector<TestMessage>& tests, const std::string& cataloguePath,
                        bool namesIgnoreCase);

}  // namespace driver
