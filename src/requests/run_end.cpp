/*
 * Drains the connection once the run's answers are in, and sorts what still arrives. The end of
 * the wait is computed once, before the loop, so arriving messages do not extend it. Each message
 * that isn't blank is logged, then counted either under the earlier test whose key it carries or
 * as unattributed.
 */
#include "requests/run_end.h"

#include <algorithm>
#include <optional>
#include <string>

#include "json/reader.h"
#include "text/blank.h"
#include "text/utf8.h"

namespace requests {
namespace {

constexpr std::chrono::milliseconds kShortestRunEndWait{200};

/// With -correlate, the test whose key `message` carries; null otherwise.
const std::string* senderOf(const std::string& message, const config::RunSettings& settings,
                            const CorrelationBook* correlations) {
  if (!settings.correlation || correlations == nullptr) return nullptr;
  // A message that can't be read as JSON is no error here: it has no sender and is counted as
  // unattributed.
  common::Result<json::MaybeObject> value = json::readRequest(message);
  if (!value.ok()) return nullptr;
  const std::optional<std::string> key = correlationKey(value.value(), settings.correlation->response);
  return key ? correlations->sender(*key) : nullptr;
}

}  // namespace

std::chrono::steady_clock::duration runEndWait(std::chrono::duration<double> slowest, std::chrono::seconds limit) {
  using Duration = std::chrono::steady_clock::duration;
  const auto twice = std::chrono::duration_cast<Duration>(2 * slowest);
  // A limit of centuries does not fit the clock's unit: it bounds nothing then.
  const Duration longest = limit < std::chrono::duration_cast<std::chrono::seconds>(Duration::max()) ? Duration(limit)
                                                                                                      : Duration::max();
  // The limit is applied last, so it wins over the 200 ms floor. A slowest answer of 0.05 s
  // doubles to 100 ms and is raised to 200 ms; one of 1.5 s gives 3 s, cut to 2 s under a 2 s
  // limit.
  return std::min(std::max<Duration>(twice, kShortestRunEndWait), longest);
}

RunEndMessages awaitMessagesAfterTheLastAnswer(connection::MessageChannel& ws, const config::RunSettings& settings,
                                               const AnswersSeen& answers, const CorrelationBook* correlations,
                                               logging::LineLogger& detailed) {
  RunEndMessages found;
  const auto until = connection::pointAfter(answers.last(), runEndWait(answers.slowest(), settings.testTimeout));
  while (!ws.lost()) {
    std::string message;
    // The second deadline is renewed on each pass, while `until` stays fixed.
    common::Result<bool> taken = ws.awaitMessage(message, until, connection::deadlineAfter(settings.testTimeout));
    if (!taken.ok()) {
      detailed.log("Error receiving unexpected message after the last answer: " + taken.message());
      break;
    }
    // Nothing more came in time: the normal end, which leaves no log line.
    if (!taken.value()) break;
    if (text::isBlank(message)) continue;
    const std::string* sender = senderOf(message, settings, correlations);
    detailed.logWith([&](std::string& line) {
      line += sender != nullptr ? "Discarded an answer for message ID " + *sender + " that came after the last answer: "
                                : std::string("Discarded unexpected message from the signer after the last answer: ");
      text::appendValidUtf8(line, message);
    });
    if (sender == nullptr) {
      ++found.unattributed;
      continue;
    }
    // One entry per test, in order of first arrival: late answers for A, B, A give A with 2 and B
    // with 1.
    auto known = std::find_if(found.lateAnswers.begin(), found.lateAnswers.end(),
                              [&](const LateAnswer& late) { return late.testId == *sender; });
    if (known != found.lateAnswers.end()) {
      ++known->count;
    } else {
      found.lateAnswers.push_back({*sender, 1});
    }
  }
  return found;
}

}  // namespace requests
