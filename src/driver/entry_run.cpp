#include "driver/entry_run.h"

#include "config/settings.h"
#include "platform/files.h"
#include "requests/process_and_send.h"

namespace driver {

bool runEntry(connection::MessageChannel& ws, const TestMessage& message,
              logging::LineLogger& syntheticLogger, logging::LineLogger& detailedLogger,
              bool update, bool testGolden) {
  std::string outputDir = config::SignedFilesDir;
  if (!message.OutputDir.empty()) {
    outputDir = message.OutputDir;
    // A directory that cannot be made shows later, when its files cannot be saved.
    (void)platform::createDirectories(outputDir, 0755);
  }
  return requests::ProcessAndSend(ws, message.MessageContent, syntheticLogger, detailedLogger,
                                  message.ID, message.FileName, outputDir, update, testGolden,
                                  message.ExpectedToFail, message.Description);
}

}  // namespace driver
