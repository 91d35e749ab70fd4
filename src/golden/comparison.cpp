#include "golden/comparison.h"

#include "config/run_files.h"
#include "golden/decoded_values.h"
#include "golden/file_names.h"
#include "golden/form.h"
#include "golden/ignored_text.h"
#include "golden/line_ends.h"
#include "golden/log_entries.h"
#include "golden/received_file.h"
#include "platform/files.h"

namespace golden {

GoldenOutcome testGoldenFile(json::MaybeObject&& response, const std::string& messageID,
                             const std::string& goldenDir, logging::LineLogger& detailedLogger,
                             const SideBySideLimits* rows, const config::ResponsePaths& ignored) {
  GoldenOutcome outcome;
  outcome.path = goldenFilePath(goldenDir, messageID);
  const std::string& path = outcome.path;
  const std::string received = receivedFileName(path);
  // A response of tens of megabytes, its golden form and the golden file
  // are never all held at once: the response goes once its form is built.
  const std::string form = buildGoldenForm(response);
  response.reset();
  common::Result<std::string> golden = platform::readFile(path);
  if (!golden.ok()) {
    // The response is kept all the same, for -accept to record; the golden
    // directory is made for it when there is none yet.
    (void)platform::createDirectories(goldenDir, config::kDirectoryMode);
    const common::Status kept = keepReceived(received, form);
    if (!kept.ok()) outcome.notKept = kept.message();
    std::string entry = notFoundEntry(messageID, path, received, golden.message(), outcome.notKept);
    detailedLogger.log(entry);
    outcome.result = GoldenOutcome::Result::kNotFound;
    outcome.problem = std::move(entry);
    outcome.receivedPath = received;
    return outcome;
  }
  readCrLfAsLf(golden.value());
  ignoreValuesInText(golden.value(), ignored);
  if (golden.value() == form) {
    removeStaleReceived(path);
    outcome.result = GoldenOutcome::Result::kMatches;
    return outcome;
  }

  const common::Status kept = keepReceived(received, form);
  if (!kept.ok()) outcome.notKept = kept.message();
  // Long base64 values that differ are decoded once, for both diffs.
  const std::vector<DecodedDifference> decoded = decodedDifferences(golden.value(), form);
  std::string entry = mismatchEntry(messageID, path, received, golden.value(), form, outcome.notKept, decoded);
  if (rows != nullptr) {
    outcome.sideBySide = sideBySideDiff(golden.value(), form, rows->context, rows->longestLine, rows->size,
                                        outcome.sideBySideCut, decoded);
  }
  detailedLogger.log(entry);
  outcome.result = GoldenOutcome::Result::kDiffers;
  outcome.problem = std::move(entry);
  outcome.receivedPath = received;
  return outcome;
}

}  // namespace golden
