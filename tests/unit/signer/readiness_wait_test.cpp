#include "signer/readiness_wait.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "connection/signer_connection.h"
#include "support/subprocess.h"

namespace {

using namespace std::chrono_literals;
using testing::ElementsAre;
using testsupport::splitLines;

const std::string kAddress = "wss://127.0.0.1:65156/signer/";
const char* const kWaiting = "Aguardando inicialização do servidor...";
const char* const kReady = "Servidor está pronto para conexões!";

/// A signer that answers at a given attempt (or never), and a record of every
/// probe and pause in the order they happened.
class ReadinessTest : public testing::Test {
 protected:
  common::Status wait(const std::string& url, int attempts, std::chrono::milliseconds pause) {
    testing::internal::CaptureStdout();
    signer::EndCheck ended;
    if (endsAtCheck_ > 0) {
      ended = [this]() -> std::optional<std::string> {
        ++checks_;
        events_.push_back("check");
        if (checks_ < endsAtCheck_) return std::nullopt;
        return "Divoverod exited before it was ready (exit status 1); its output is in divoverod-bg.log";
      };
    }
    common::Status status = signer::waitUntilReady(
        url, attempts, pause,
        [this](const std::string& probed) -> common::Status {
          ++probes_;
          events_.push_back("probe " + probed);
          if (probes_ == readyAt_) return common::Status::Ok();
          if (probes_ == untrustedAt_) {
            return common::Error{"dial wss://127.0.0.1:65156/signer/: TLS handshake: certificate verify failed",
                                 common::ErrorKind::kUntrusted};
          }
          return common::Error{"dial tcp 127.0.0.1:65156: connect: connection refused (attempt " +
                                   std::to_string(probes_) + ")",
                               common::ErrorKind::kConnection};
        },
        [this](std::chrono::milliseconds d) { events_.push_back("pause " + std::to_string(d.count())); },
        ended);
    console_ = splitLines(testing::internal::GetCapturedStdout());
    return status;
  }

  /// `failures` failed probes, each followed by its pause.
  static std::vector<std::string> failedAttempts(int failures, const std::string& pause = "pause 1000") {
    std::vector<std::string> events;
    for (int i = 0; i < failures; ++i) events.insert(events.end(), {"probe " + kAddress, pause});
    return events;
  }

  int readyAt_ = 0;  // 0: never
  int untrustedAt_ = 0;  // the attempt that meets an untrusted certificate; 0: none
  int endsAtCheck_ = 0;  // 0: the signer never ends; else the check that first finds it gone
  int checks_ = 0;
  int probes_ = 0;
  std::vector<std::string> events_;
  std::vector<std::string> console_;
};

TEST_F(ReadinessTest, ReadyAtTheFirstAttemptStillPausesOnce) {
  readyAt_ = 1;
  ASSERT_TRUE(wait(kAddress, 30, 1000ms).ok());
  EXPECT_THAT(events_, ElementsAre("probe " + kAddress, "pause 1000"));
  EXPECT_THAT(console_, ElementsAre(kWaiting, kReady));
}

TEST_F(ReadinessTest, UntrustedCertificateEndsTheWaitAtOnce) {
  untrustedAt_ = 3;
  readyAt_ = 4;
  common::Status status = wait(kAddress, 30, 1000ms);
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.message(),
            "Divoverod answered, but its certificate is not trusted: dial wss://127.0.0.1:65156/signer/: TLS "
            "handshake: certificate verify failed (if the signer's certificate authority is not in the system's "
            "trust store, name it with SSL_CERT_FILE=/path/to/ca.pem)");
  std::vector<std::string> expected = failedAttempts(2);
  expected.push_back("probe " + kAddress);  // and no pause after it
  EXPECT_THAT(events_, testing::ElementsAreArray(expected));
  EXPECT_THAT(console_, ElementsAre(kWaiting));
}

TEST_F(ReadinessTest, ReadyAtAttemptNPausesAfterEveryAttempt) {
  for (int n : {2, 7, 30}) {
    SCOPED_TRACE("ready at attempt " + std::to_string(n));
    readyAt_ = n;
    // Without this reset the count would already stand at 2 when the round for attempt 7 begins,
    // and success would come too early.
    probes_ = 0;
    events_.clear();
    ASSERT_TRUE(wait(kAddress, 30, 1000ms).ok());
    std::vector<std::string> expected = failedAttempts(n - 1);
    expected.insert(expected.end(), {"probe " + kAddress, "pause 1000"});
    EXPECT_EQ(events_, expected);
    EXPECT_THAT(console_, ElementsAre(kWaiting, kReady)) << "no line for a failed attempt";
  }
}

TEST_F(ReadinessTest, NeverReadyGivesUpWithTheLastAttemptsError) {
  common::Status status = wait(kAddress, 30, 1000ms);
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.message(),
            "Divoverod did not start in time (30s). Last error: dial tcp 127.0.0.1:65156: connect: connection "
            "refused (attempt 30)");
  EXPECT_EQ(events_, failedAttempts(30));
  EXPECT_THAT(console_, ElementsAre(kWaiting));
}

TEST_F(ReadinessTest, AttemptsAndPauseAreTheCallersButTheMessageIsFixed) {
  // Three pauses of 5 ms add up to 15 ms, yet the message still says 30s: it is not computed from
  // the arguments.
  common::Status status = wait(kAddress, 3, 5ms);
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.message(),
            "Divoverod did not start in time (30s). Last error: dial tcp 127.0.0.1:65156: connect: connection "
            "refused (attempt 3)");
  EXPECT_EQ(events_, failedAttempts(3, "pause 5"));
}

TEST_F(ReadinessTest, AddressThatDoesNotParseEndsAtOnceWithTheParserText) {
  // Would make the first probe succeed, so an attempt made by mistake would show as success.
  readyAt_ = 1;
  for (const std::string url : {"http://127.0.0.1:65156/signer/", "wss://bad host/", ""}) {
    SCOPED_TRACE(url);
    events_.clear();
    common::Result<connection::Address> parsed = connection::parseAddress(url);
    ASSERT_FALSE(parsed.ok());
    common::Status status = wait(url, 30, 1000ms);
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.message(), parsed.message());
    EXPECT_TRUE(events_.empty()) << "no attempt, no pause";
    EXPECT_THAT(console_, ElementsAre(kWaiting));
  }
}

TEST_F(ReadinessTest, SignerThatEndsIsFoundBetweenAttemptsAndNothingMoreIsTried) {
  const std::string gone = "Divoverod exited before it was ready (exit status 1); its output is in divoverod-bg.log";
  // Checks come after each failed attempt and after each pause.
  endsAtCheck_ = 3;
  common::Status status = wait(kAddress, 30, 1000ms);
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.message(), gone);
  // Checks 1 and 2 surround the first pause; check 3, after the second failed probe, ends the wait
  // before a second pause.
  EXPECT_THAT(events_, ElementsAre("probe " + kAddress, "check", "pause 1000", "check",
                                   "probe " + kAddress, "check"));
  EXPECT_THAT(console_, ElementsAre(kWaiting));
}

TEST_F(ReadinessTest, SignerThatEndsRightAfterAnsweringIsCaughtAfterThePause) {
  readyAt_ = 1;
  endsAtCheck_ = 1;
  common::Status status = wait(kAddress, 30, 1000ms);
  ASSERT_FALSE(status.ok());
  EXPECT_THAT(status.message(), testing::StartsWith("Divoverod exited before it was ready"));
  // No check comes between a successful probe and its pause, so the ready line is already printed
  // when the end is found, and the result is still an error.
  EXPECT_THAT(events_, ElementsAre("probe " + kAddress, "pause 1000", "check"));
  EXPECT_THAT(console_, ElementsAre(kWaiting, kReady));
}

TEST(WaitForDivoverodTest, AddressThatDoesNotParseIsFatal) {
  const std::string url = "http://127.0.0.1:65156/signer/";
  const std::string expected = connection::parseAddress(url).message();
  signer::SignerProcess none;
  // The death test runs the call in a child process and matches its stderr. `HasSubstr` takes the
  // text literally, where a plain string would be read as a regular expression.
  EXPECT_EXIT(signer::waitForDivoverod(url, none), testing::ExitedWithCode(1),
              testing::HasSubstr(expected));
}

}  // namespace
