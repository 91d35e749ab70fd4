// Which golden files are on disk: the golden directory and its
// subdirectories walked for the files of one kind (golden files, or the
// responses kept beside them), named by the ids they belong to.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace golden {

/// What a walk of the golden directory found.
struct GoldenListing {
  /// The ids of the files whose names end with the suffix, in no particular
  /// order: golden_files/a/b.golden is the id "a/b" for the suffix ".golden".
  std::vector<std::string> ids;
  /// "Error listing golden files: CAUSE" for each directory that could not
  /// be read (the others are still walked).
  std::vector<std::string> failures;
};

/// Walks `goldenDir` and its subdirectories (links to directories are not
/// followed) for the files whose names end with `suffix`. A missing
/// `goldenDir` holds nothing and is no failure.
GoldenListing listGoldenIds(const std::string& goldenDir, std::string_view suffix);

}  // namespace golden
