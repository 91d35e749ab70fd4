#include "requests/process_and_send.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <utility>

#include "config/settings.h"
#include "json/reader.h"
#include "json/writer.h"
#include "requests/golden_files.h"
#include "requests/signed_files.h"

namespace requests {
namespace {

using connection::Clock;

/// Now plus TestTimeout seconds, kept within what the clock can represent.
Clock::time_point deadlineFromNow() {
  constexpr std::int64_t kLongest = std::int64_t{100} * 365 * 24 * 3600;  // a century
  std::int64_t seconds = std::clamp<std::int64_t>(config::TestTimeout, 0, kLongest);
  return Clock::now() + std::chrono::seconds(seconds);
}

/// The response stream as the JSON reader sees it: one message payload at a time.
class ChannelSource : public json::ByteSource {
 public:
  explicit ChannelSource(connection::MessageChannel& channel) : channel_(channel) {}
  common::Status readMore(std::string& out) override { return channel_.readMessage(out); }

 private:
  connection::MessageChannel& channel_;
};

std::string verdictLine(const std::string& messageID, std::string_view status,
                        const std::string& command) {
  std::string line = "ID: " + messageID + ", Status: ";
  line.append(status);
  line += ", Command: " + command;
  return line;
}

void logFailureVerdict(logging::LineLogger& syntheticLogger, const std::string& messageID,
                       const std::string& command) {
  syntheticLogger.log(verdictLine(messageID, "Failure", command));
}

/// The verdict when neither golden-file mode is on: judged by the presence
/// of an `error` key and whether the test was meant to fail.
bool defaultVerdict(const json::MaybeObject& response, logging::LineLogger& syntheticLogger,
                    const std::string& messageID, const std::string& command,
                    bool expectedToFail, const std::string& description) {
  const json::Value* error = nullptr;
  if (response) {
    auto it = response->find("error");
    if (it != response->end()) error = &it->second;
  }
  std::string suffix = description.empty() ? "" : ": " + description;
  if (!expectedToFail && error == nullptr) {
    syntheticLogger.log(verdictLine(messageID, "Success", command));
    return true;
  }
  if (!expectedToFail) {
    syntheticLogger.logWith([&](std::string& line) {
      line += verdictLine(messageID, "Failure", command);
      line += ", Error: ";
      json::appendRendering(line, *error);
    });
    return false;
  }
  if (error != nullptr) {
    syntheticLogger.log(verdictLine(messageID, "Success (Expected Failure" + suffix + ")", command));
    return true;
  }
  syntheticLogger.log(verdictLine(messageID, "Failure (Should have failed" + suffix + ")", command));
  return false;
}

bool isCancelled(const json::MaybeObject& response) {
  if (!response) return false;
  auto it = response->find("actionCanceled");
  return it != response->end() && it->second.isBool() && it->second.asBool();
}

}  // namespace

bool ProcessAndSend(connection::MessageChannel& ws, std::string_view content,
                    logging::LineLogger& syntheticLogger, logging::LineLogger& detailedLogger,
                    const std::string& messageID, const std::string& fileName,
                    const std::string& outputDir, bool update, bool testGolden,
                    bool expectedToFail, const std::string& description) {
  // Read the request.
  common::Result<json::MaybeObject> request = json::readRequest(content);
  if (!request.ok()) {
    detailedLogger.log("Error unmarshalling JSON for message ID " + messageID + ": " +
                       request.message());
    logFailureVerdict(syntheticLogger, messageID, "");
    return false;
  }
  const std::string* commandText = json::stringMember(request.value(), "command");
  const std::string* typeText = json::stringMember(request.value(), "type");
  const std::string command = commandText ? *commandText : "";
  const std::string reqType = typeText ? *typeText : "";

  detailedLogger.logWith([&](std::string& line) {
    line += "Sending request for message ID " + messageID;
    if (expectedToFail) line += " (Expected to FAIL - " + description + ")";
    line += ": ";
    json::appendRendering(line, request.value());
  });

  // A connection lost by an earlier test is opened anew before this one uses it.
  if (ws.lost()) {
    common::Status reopened = ws.reopen();
    if (!reopened.ok()) {
      detailedLogger.log("Error reconnecting for message ID " + messageID + ": " +
                         reopened.message());
      logFailureVerdict(syntheticLogger, messageID, command);
      return false;
    }
    detailedLogger.log("Reconnected to " + ws.url() + " before message ID " + messageID);
  }

  // Send it.
  if (common::Status status = ws.setWriteDeadline(deadlineFromNow()); !status.ok()) {
    detailedLogger.log("Error setting write deadline for message ID " + messageID + ": " +
                       status.message());
    logFailureVerdict(syntheticLogger, messageID, command);
    return false;
  }
  {
    std::string wire;
    json::appendWireForm(wire, request.value());
    request = json::MaybeObject();  // the request is not needed any more
    if (common::Status status = ws.sendText(wire); !status.ok()) {
      detailedLogger.log("Error sending request for message ID " + messageID + ": " +
                         status.message());
      logFailureVerdict(syntheticLogger, messageID, command);
      return false;
    }
  }

  // Read the response.
  if (common::Status status = ws.setReadDeadline(deadlineFromNow()); !status.ok()) {
    detailedLogger.log("Error receiving response for message ID " + messageID + ": " +
                       status.message());
    logFailureVerdict(syntheticLogger, messageID, command);
    return false;
  }
  json::MaybeObject response;
  {
    ChannelSource source(ws);
    common::Result<json::MaybeObject> received = json::readResponse(source);
    if (!received.ok()) {
      bool timedOut = received.kind() == common::ErrorKind::kTimeout;
      syntheticLogger.log(verdictLine(messageID, timedOut ? "Timeout" : "Failure", command));
      detailedLogger.log("Error receiving response for message ID " + messageID + ": " +
                         received.message());
      return false;
    }
    response = std::move(received).value();
  }

  // Judge it.
  if (isCancelled(response)) {
    syntheticLogger.log(verdictLine(messageID, "Cancelled", command));
    return false;
  }
  if (response) {
    for (const char* key : kVolatileKeys) response->erase(key);
  }
  detailedLogger.logWith([&](std::string& line) {
    line += "Received response for message ID " + messageID + ": ";
    json::appendRendering(line, response);
  });

  saveSignedFiles(response, command, reqType, messageID, fileName, outputDir, detailedLogger);

  if (update) return updateGoldenFile(response, messageID, syntheticLogger);
  if (testGolden) return testGoldenFile(response, messageID, command, syntheticLogger);
  return defaultVerdict(response, syntheticLogger, messageID, command, expectedToFail, description);
}

}  // namespace requests
