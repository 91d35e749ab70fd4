/*
 * Builds the golden form of a response, replaces the stored golden file with it, and returns a
 * GoldenOutcome whose path is set on success and failure alike.
 */
#include "golden/recording.h"

#include <memory>

#include "config/run_files.h"
#include "golden/file_names.h"
#include "golden/form.h"
#include "golden/received_file.h"
#include "logging/line_logger.h"
#include "platform/files.h"

namespace golden {

GoldenOutcome updateGoldenFile(const json::MaybeObject& response, const std::string& messageID,
                               const std::string& goldenDir) {
  GoldenOutcome outcome;
  outcome.path = goldenFilePath(goldenDir, messageID);
  // Declared outside the block so that it outlives `form`, whose text is freed before the result
  // is handled.
  std::unique_ptr<platform::ReplaceError> failure;
  {
    const std::string form = buildGoldenForm(response);
    failure = platform::replaceFileAtomically(outcome.path, form, config::kGoldenFileMode);
  }
  if (failure) {
    const char* what = failure->stage == platform::ReplaceError::Stage::kCreate
                           ? "Error creating golden file "
                           : "Error writing to golden file ";
    outcome.result = GoldenOutcome::Result::kNotWritten;
    outcome.problem = what + outcome.path + ": " + failure->message;
    logging::errorLogger().log(outcome.problem);
    return outcome;
  }
  // Reached only after a successful write: a failed one returns above and leaves any ".received"
  // file in place.
  removeStaleReceived(outcome.path);
  outcome.result = GoldenOutcome::Result::kUpdated;
  return outcome;
}

}  // namespace golden
