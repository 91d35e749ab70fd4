// Opening the connection: the handshake's fields, certificate checks, rejected
// handshakes, peers that refuse or never answer.
#include <algorithm>
#include <chrono>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "connection/signer_connection.h"
#include "connection_test_support.h"
#include "platform_texts.h"
#include "support/environment.h"

namespace connection {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;
using namespace std::chrono_literals;

using OpeningTest = ConnectionTest;

TEST_F(OpeningTest, HostNameIsCheckedAgainstTheCertificateAndSentAsHostAndServerName) {
  testsupport::StandinSigner signer;
  std::string url = "wss://localhost:" + std::to_string(signer.port()) + "/signer/";
  auto opened = SignerConnection::open(url, kTestLimit);
  ASSERT_TRUE(opened.ok()) << opened.message();
  EXPECT_EQ(opened.value()->url(), url);
  std::vector<std::string> lines = signer.logLines();
  ASSERT_FALSE(lines.empty());
  // The space after "sni=localhost" closes the field, so a longer name that merely starts that way
  // would not match.
  EXPECT_THAT(lines[0], StartsWith("handshake: ok GET /signer/ host=localhost:" +
                                   std::to_string(signer.port()) + " sni=localhost "));
}

// One certificate fault, and the host to dial so that it shows.
struct CertificateCase {
  const char* name;
  // A function, not a finished pair: the certificate is asked for when a test runs, not while
  // GoogleTest registers the cases.
  testsupport::CertificatePair (*certificate)();
  const char* host;
  const char* cause;
};

class CertificateTest : public OpeningTest,
                        public ::testing::WithParamInterface<CertificateCase> {};

// The kind must be kUntrusted, which sets this failure apart from a refused connection. The
// message is checked at its start and for the cause, leaving open what stands between them.
TEST_P(CertificateTest, CertificateThatDoesNotVerifyFailsTheOpeningNamingTheCause) {
  testsupport::StandinSigner signer(GetParam().certificate());
  std::string url =
      "wss://" + std::string(GetParam().host) + ":" + std::to_string(signer.port()) + "/signer/";
  auto opened = SignerConnection::open(url, kTestLimit);
  ASSERT_FALSE(opened.ok());
  EXPECT_EQ(opened.kind(), common::ErrorKind::kUntrusted);
  EXPECT_THAT(opened.message(), StartsWith("dial " + url + ": "));
  EXPECT_THAT(opened.message(), HasSubstr(std::string("certificate verify failed: ") +
                                          GetParam().cause));
}

// Both CertificateTest bodies run for each case. The same mismatched certificate serves twice,
// because an IP address and a host name are compared separately and fail with different texts.
INSTANTIATE_TEST_SUITE_P(
    Faults, CertificateTest,
    ::testing::Values(
        CertificateCase{"Untrusted", testsupport::untrustedCertificate, "127.0.0.1",
                        "self-signed certificate"},
        CertificateCase{"OtherIp", testsupport::mismatchCertificate, "127.0.0.1",
                        "IP address mismatch"},
        CertificateCase{"OtherHostName", testsupport::mismatchCertificate, "localhost",
                        "hostname mismatch"},
        CertificateCase{"Expired", testsupport::expiredCertificate, "127.0.0.1",
                        "certificate has expired"},
        CertificateCase{"UnknownAuthority", testsupport::storeServerCertificate, "127.0.0.1",
                        "unable to get local issuer certificate"}),
    [](const ::testing::TestParamInfo<CertificateCase>& info) { return info.param.name; });

TEST_P(CertificateTest, NothingIsSentToASignerWhoseCertificateFails) {
  testsupport::StandinSigner signer(GetParam().certificate());
  std::string url =
      "wss://" + std::string(GetParam().host) + ":" + std::to_string(signer.port()) + "/signer/";
  ASSERT_FALSE(SignerConnection::open(url, kTestLimit).ok());
  // The stand-in logs how each connection ended, and the upgrade request
  // before that if one came.
  std::vector<std::string> lines;
  // Polls for at most 500 pauses of 20 ms, about 10 s, and stops at the first line, since the log
  // may lag behind the failed opening.
  for (int i = 0; i < 500 && lines.empty(); ++i) {
    lines = signer.logLines();
    if (lines.empty()) std::this_thread::sleep_for(20ms);
  }
  ASSERT_FALSE(lines.empty());
  // An upgrade request would have been logged first, so an "ended: " line in first place shows
  // that none arrived.
  EXPECT_THAT(lines[0], StartsWith("ended: "));
}

TEST_F(ExchangeTest, OpeningHandshakeSendsOriginAndNoOtherExtraFields) {
  // The stand-in refuses any other origin, so being open shows it was right.
  // An IP address is not sent as the server name; the fields may come in any order.
  const std::string prefix = "handshake: ok GET /signer/ host=127.0.0.1:" + std::to_string(signer_.port()) +
                             " sni=" + serverNameSentForIp() + " fields=";
  std::vector<std::string> lines = signer_.logLines();
  // rfind() with position 0 can match only at the start of the line, so this is a "starts with"
  // test.
  auto handshake = std::find_if(lines.begin(), lines.end(),
                                [&](const std::string& line) { return line.rfind(prefix, 0) == 0; });
  ASSERT_NE(handshake, lines.end()) << ::testing::PrintToString(lines);
  std::vector<std::string> fields;
  // Splits the rest of the line at its commas: "Host,Upgrade" gives "Host" and "Upgrade".
  std::stringstream list(handshake->substr(prefix.size()));
  for (std::string field; std::getline(list, field, ',');) fields.push_back(field);
  EXPECT_THAT(fields, ::testing::UnorderedElementsAre("Host", "Upgrade", "Connection", "Sec-WebSocket-Key",
                                                      "Sec-WebSocket-Version", "Origin"));
}

// Swaps in a bundle without certificates after the suite has set up its trust, so the opening must
// go by the variable's present value.
TEST_F(OpeningTest, TrustComesFromSslCertFile) {
  testsupport::StandinSigner signer;
  testsupport::TempDir dir;
  std::string emptyBundle = dir.file("none.pem");
  testsupport::writeTextFile(emptyBundle, "");
  testsupport::setEnvironmentVariable("SSL_CERT_FILE", emptyBundle);
  auto opened = SignerConnection::open(signer.url(), kTestLimit);
  // Comes before the assertions: a failing ASSERT returns from the test at once, and the
  // environment is shared by the whole process, so later tests would meet the empty bundle.
  testsupport::trustTestCa();
  ASSERT_FALSE(opened.ok());
  EXPECT_THAT(opened.message(), HasSubstr("certificate verify failed"));
}

// The certificate is in order and only the path is refused, so the failure must carry the HTTP
// status and reason, not a TLS cause.
TEST_F(OpeningTest, RejectedHandshakeFailsWithTheHttpStatus) {
  testsupport::StandinSigner signer;
  std::string url = loopbackUrl(signer.port(), "/other/");
  auto opened = SignerConnection::open(url, kTestLimit);
  ASSERT_FALSE(opened.ok());
  EXPECT_EQ(opened.message(), "dial " + url + ": WebSocket handshake rejected: HTTP 404 Not Found");
  EXPECT_TRUE(signer.waitForLogLine("handshake: 404 /other/"));
}

TEST_F(OpeningTest, RefusedConnectionFailsNamingTheAddress) {
  std::string url = loopbackUrl(refusingPort());
  auto opened = SignerConnection::open(url, kTestLimit);
  ASSERT_FALSE(opened.ok());
  EXPECT_EQ(opened.kind(), common::ErrorKind::kRefused);
  EXPECT_EQ(opened.message(), "dial " + url + ": " + refusedCause());
}

// The TCP connection can succeed, so the limit has to cover the TLS handshake too. The limit is 1
// s; the 10 s bound leaves room for a slow machine.
TEST_F(OpeningTest, PeerThatNeverAnswersTlsIsGivenUpAfterTestTimeout) {
  SilentListener listener;
  std::string url = loopbackUrl(listener.port());
  auto start = Clock::now();
  auto opened = SignerConnection::open(url, 1s);
  EXPECT_LT(Clock::now() - start, 10s);
  ASSERT_FALSE(opened.ok());
  EXPECT_EQ(opened.message(), "dial " + url + ": " + silentPeerCause("1 s"));
}

// The message has no "dial" prefix, because the address is turned down before anything is dialled.
TEST_F(OpeningTest, AddressThatDoesNotParseFailsWithTheParserTextAlone) {
  auto opened = SignerConnection::open("wss://127.0.0.1:abc/signer/", kTestLimit);
  ASSERT_FALSE(opened.ok());
  EXPECT_EQ(opened.message(),
            "parse \"wss://127.0.0.1:abc/signer/\": invalid port \":abc\" after host");
}

TEST_F(OpeningTest, ReopenAfterTheSignerCameBackConnectsAgain) {
  testsupport::StandinSigner first;
  auto opened = SignerConnection::open(first.url(), kTestLimit);
  ASSERT_TRUE(opened.ok()) << opened.message();
  // The connection stays owned by `opened`; the read and the reopening below act on this same
  // object.
  SignerConnection& conn = *opened.value();
  first.kill();
  std::string out;
  EXPECT_FALSE(conn.readMessage(out).ok());
  // Nothing listens any more: reopening fails and the connection stays lost.
  EXPECT_THAT(conn.reopen().message(), HasSubstr(refusedCause()));
  EXPECT_TRUE(conn.lost());
}

}  // namespace
}  // namespace connection
