/*
 * Writes a response's golden form beside its golden file or deletes it again; only the write
 * reports failure, as the removal's result is discarded.
 */
#include "golden/received_file.h"

#include <memory>

#include "config/run_files.h"
#include "golden/file_names.h"
#include "logging/line_logger.h"
#include "platform/files.h"

namespace golden {

void removeStaleReceived(const std::string& goldenPath) { (void)platform::removeFile(receivedFileName(goldenPath)); }

common::Status keepReceived(const std::string& receivedPath, std::string_view form) {
  std::unique_ptr<platform::ReplaceError> failure =
      platform::replaceFileAtomically(receivedPath, form, config::kGoldenFileMode);
  // Null means the file was replaced; otherwise the same cause is logged and returned.
  if (!failure) return common::Status::Ok();
  logging::errorLogger().log("Error writing to golden file " + receivedPath + ": " + failure->message);
  return common::Error{failure->message};
}

}  // namespace golden
