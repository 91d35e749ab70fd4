#include "golden/received_file.h"

#include <memory>

#include "config/run_files.h"
#include "golden/file_names.h"
#include "logging/line_logger.h"
#include "platform/files.h"

namespace golden {

void removeStaleReceived(const std::string& goldenPath) { (void)platform::removeFile(receivedFileName(goldenPath)); }

void keepReceived(const std::string& receivedPath, std::string_view form) {
  if (std::unique_ptr<platform::ReplaceError> failure =
          platform::replaceFileAtomically(receivedPath, form, config::kGoldenFileMode)) {
    logging::errorLogger().log("Error writing to golden file " + receivedPath + ": " + failure->message);
  }
}

}  // namespace golden
