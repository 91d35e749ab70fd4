// What the signer sends after the run's last answer. When nothing proved
// that the answers stayed with their requests (a signer that answers pings
// ahead of its answers, or none at all), an answer sent late for one test
// would have been taken for the next one's, and the last of them would
// still be on its way: the run waits for it before it closes the
// connection, so that more answers than requests are never left unseen.
#pragma once

#include <chrono>
#include <vector>

#include "config/settings.h"
#include "connection/signer_connection.h"
#include "logging/line_logger.h"
#include "requests/correlation.h"
#include "requests/judged_test.h"

namespace requests {

/// What the run's answers showed of their order, test after test.
class AnswersSeen {
 public:
  /// Takes in one test's answer (or its lack).
  void add(const AnswerTime& answer) {
    if (!answer.answered) return;
    outOfOrder_ = outOfOrder_ || !answer.inOrder;
    last_ = answer.at;
    if (answer.took > slowest_) slowest_ = answer.took;
  }
  /// Some answer was not followed in order by its ping's pong: a later
  /// answer of it could still be on its way after the last one.
  bool anyOutOfOrder() const { return outOfOrder_; }
  std::chrono::steady_clock::time_point last() const { return last_; }
  std::chrono::duration<double> slowest() const { return slowest_; }

 private:
  bool outOfOrder_ = false;
  std::chrono::steady_clock::time_point last_{};
  std::chrono::duration<double> slowest_{};
};

/// What came after the last answer.
struct RunEndMessages {
  int unattributed = 0;                 ///< Messages no test's key claims (all of them, without -correlate).
  std::vector<LateAnswer> lateAnswers;  ///< With -correlate: those that carry an earlier test's key.
};

/// How long to wait after the last answer: twice the slowest answer of the
/// run, at least 200 ms, at most `limit`.
std::chrono::steady_clock::duration runEndWait(std::chrono::duration<double> slowest, std::chrono::seconds limit);

/// Waits until answers.last() + runEndWait(answers.slowest(), settings.testTimeout) for
/// further messages, taking each whole (within the test time limit):
/// "Discarded unexpected message from the signer after the last answer:
/// TEXT" in `detailed`, or with -correlate (`correlations` given) "Discarded
/// an answer for message ID %s that came after the last answer: TEXT" for
/// one that carries an earlier test's key. Blank messages are dropped. A
/// failure of the connection ends the wait; it is logged ("Error receiving
/// unexpected message after the last answer: %v").
RunEndMessages awaitMessagesAfterTheLastAnswer(connection::MessageChannel& ws, const config::RunSettings& settings,
                                               const AnswersSeen& answers, const CorrelationBook* correlations,
                                               logging::LineLogger& detailed);

}  // namespace requests
