#include "driver/entry_run.h"

#include "config/run_files.h"
#include "platform/files.h"
#include "requests/process_and_send.h"

namespace driver {

requests::Verdict runEntry(connection::MessageChannel& ws, const TestMessage& message,
                           const config::RunSettings& settings, logging::LineLogger& detailedLogger) {
  std::string_view outputDir = settings.signedFilesDir;
  if (!message.OutputDir.empty()) {
    outputDir = message.OutputDir;
    // A directory that cannot be made shows later, when its files cannot be saved.
    (void)platform::createDirectories(message.OutputDir, config::kDirectoryMode);
  }
  requests::TestInput test;
  test.content = message.MessageContent;
  test.messageID = message.ID;
  test.fileName = message.FileName;
  test.outputDir = outputDir;
  test.expectedToFail = message.ExpectedToFail;
  test.description = message.Description;
  test.ignore = &message.Ignore;
  return requests::ProcessAndSend(ws, test, settings, detailedLogger);
}

}  // namespace driver
