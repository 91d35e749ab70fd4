/*
 * Turns kept responses into golden files: the filter is compiled, the ids that have a received
 * file are listed, those that do not match are dropped, and the rest are accepted one by one in
 * sorted order. A failure on one id is logged and the loop goes on; it shows in the exit status.
 */
#include "golden/accept.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "config/id_filter.h"
#include "config/run_files.h"
#include "golden/file_names.h"
#include "golden/listing.h"
#include "platform/files.h"
#include "platform/paths.h"

namespace golden {
namespace {

/// Replaces the golden file with its ".received" file; the cause when it cannot.
std::string accept(const std::string& goldenPath, const std::string& receivedPath) {
  common::Result<std::string> received = platform::readFile(receivedPath);
  if (!received.ok()) return received.message();
  // The golden file is written before the received file is removed, so a failed write leaves the
  // response on disk for another try.
  if (std::unique_ptr<platform::ReplaceError> failure =
          platform::replaceFileAtomically(goldenPath, received.value(), config::kGoldenFileMode)) {
    return failure->message;
  }
  // A failed removal counts as a failure even though the golden file already holds the new bytes,
  // so the message says both.
  if (common::Status removed = platform::removeFile(receivedPath); !removed.ok()) {
    return "it was replaced, but its .received file stays: " + removed.message();
  }
  return "";
}

}  // namespace

int acceptGoldenFiles(const std::string& filter, const std::string& goldenDir, logging::LineSink& console,
                      logging::LineLogger& errors) {
  common::Result<config::IdFilter> expression = config::IdFilter::compile(filter);
  if (!expression.ok()) {
    errors.log("invalid value for -accept: " + expression.message());
    return 1;
  }
  GoldenListing listing = listGoldenIds(goldenDir, kReceivedSuffix);
  for (const std::string& failure : listing.failures) errors.log(failure);
  bool ok = listing.failures.empty();
  std::vector<std::string>& ids = listing.ids;
  std::erase_if(ids, [&](const std::string& id) { return !expression.value().matches(id); });
  std::sort(ids.begin(), ids.end());
  // After a listing failure a matching file may have gone unseen, so this message is held back;
  // the run then reports 0 accepted and still returns 1.
  if (ids.empty() && ok) {
    errors.log("No golden file to accept matches -accept " + filter);
    return 1;
  }
  std::size_t accepted = 0;
  for (const std::string& id : ids) {
    const std::string goldenPath = goldenFilePath(goldenDir, id);
    const std::string cause = accept(goldenPath, receivedFileName(goldenPath));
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

}  // namespace golden
