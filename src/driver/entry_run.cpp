/*
 * Turns a catalogue entry, the run's settings and the entry's context into the ExchangeInput that
 * ProcessAndSend judges.
 */
#include "driver/entry_run.h"

#include "config/run_files.h"
#include "driver/signing_anchors.h"
#include "platform/files.h"
#include "requests/process_and_send.h"

namespace driver {

std::string_view entryOutputDir(const TestMessage& message, const config::RunSettings& settings) {
  if (message.OutputDir.empty()) return settings.signedFilesDir;
  (void)platform::createDirectories(message.OutputDir, config::kDirectoryMode);
  // A view into the entry's own string, valid only while the entry lives.
  return message.OutputDir;
}

requests::JudgedTest runEntry(connection::MessageChannel& ws, const TestMessage& message, const EntryContext& context,
                              const config::RunSettings& settings, logging::LineLogger& detailedLogger) {
  requests::ExchangeInput test;
  test.content = message.MessageContent;
  test.messageID = message.ID;
  test.fileName = message.FileName;
  test.outputDir = entryOutputDir(message, settings);
  test.expectedToFail = message.ExpectedToFail;
  test.description = message.Description;
  // A pointer into the entry, like expect and signedContent below: the entry must stay in place
  // until ProcessAndSend returns.
  test.ignore = &message.Ignore;
  if (!message.Expect.empty()) test.expect = &message.Expect;
  // The entry's own limit wins: maxMs 500 gives 500 ms whatever the run's setting.
  test.maxMs = message.MaxMs ? std::chrono::milliseconds(*message.MaxMs) : settings.maxMs;
  test.filesRewrittenLater = context.filesRewrittenLater;
  test.correlations = context.correlations;
  // The anchors are null when no test of the run verifies.
  if (context.signingAnchors != nullptr && verifiesSignatures(message, settings)) {
    test.signingAnchors = context.signingAnchors;
    test.signedContent = message.SignedContent ? &*message.SignedContent : nullptr;
    test.signedContentFile = message.SignedContentFile;
  }
  return requests::ProcessAndSend(ws, test, settings, detailedLogger);
}

}  // namespace driver
