#include "driver/accept_golden.h"

#include <algorithm>
#include <memory>
#include <regex>
#include <string_view>
#include <vector>

#include "config/run_filter.h"
#include "config/run_files.h"
#include "driver/test_selection.h"
#include "platform/files.h"
#include "platform/paths.h"

namespace driver {
namespace {

/// What a golden file name ends with once a comparison has kept a response beside it.
std::string receivedSuffix() { return config::receivedFileName(config::goldenFileName("")); }

/// Collects the ids of the ".received" files under `directory`, whose ids
/// begin with `prefix`; false when a directory could not be listed (said on
/// `errors`; the others are still walked).
bool collectIds(const std::string& directory, const std::string& prefix, std::vector<std::string>& ids,
                logging::LineLogger& errors, bool top) {
  common::Result<std::vector<platform::DirectoryEntry>> entries = platform::listDirectory(directory);
  if (!entries.ok()) {
    if (top && entries.kind() == common::ErrorKind::kNotFound) return true;  // nothing to accept
    errors.log("Error listing golden files: " + entries.message());
    return false;
  }
  const std::string suffix = receivedSuffix();
  bool listed = true;
  for (const platform::DirectoryEntry& entry : entries.value()) {
    if (entry.isDirectory) {
      listed &= collectIds(platform::joinPath(directory, entry.name), prefix + entry.name + "/", ids, errors, false);
    } else if (std::string_view(entry.name).ends_with(suffix)) {
      ids.push_back(prefix + entry.name.substr(0, entry.name.size() - suffix.size()));
    }
  }
  return listed;
}

/// Replaces the golden file with its ".received" file; the cause when it cannot.
std::string accept(const std::string& goldenPath, const std::string& receivedPath) {
  common::Result<std::string> received = platform::readFile(receivedPath);
  if (!received.ok()) return received.message();
  if (std::unique_ptr<platform::ReplaceError> failure =
          platform::replaceFileAtomically(goldenPath, received.value(), config::kGoldenFileMode)) {
    return failure->message;
  }
  if (common::Status removed = platform::removeFile(receivedPath); !removed.ok()) {
    return "it was replaced, but its .received file stays: " + removed.message();
  }
  return "";
}

}  // namespace

int acceptGoldenFiles(const std::string& filter, const std::string& goldenDir, logging::LineSink& console,
                      logging::LineLogger& errors) {
  common::Result<std::regex> expression = config::compileRunFilter(filter);
  if (!expression.ok()) {
    errors.log("invalid value for -accept: " + expression.message());
    return 1;
  }
  std::vector<std::string> ids;
  bool ok = collectIds(goldenDir, "", ids, errors, true);
  std::erase_if(ids, [&](const std::string& id) { return !idMatches(id, expression.value()); });
  std::sort(ids.begin(), ids.end());
  if (ids.empty() && ok) {
    errors.log("No golden file to accept matches -accept " + filter);
    return 1;
  }
  std::size_t accepted = 0;
  for (const std::string& id : ids) {
    const std::string goldenPath = platform::joinPath(goldenDir, config::goldenFileName(id));
    const std::string cause = accept(goldenPath, config::receivedFileName(goldenPath));
    if (!cause.empty()) {
      errors.log("Error accepting golden file " + goldenPath + ": " + cause);
      ok = false;
      continue;
    }
    ++accepted;
    (void)console.write("Golden file accepted: " + goldenPath + "\n");
  }
  (void)console.write("Accepted " + std::to_string(accepted) + " golden files.\n");
  return ok ? 0 : 1;
}

}  // namespace driver
