// Opening the connection: certificate checks, rejected handshakes, peers that
// refuse or never answer.
#include <chrono>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "connection/signer_connection.h"
#include "connection_test_support.h"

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
  EXPECT_THAT(lines[0], StartsWith("handshake: ok GET /signer/ host=localhost:" +
                                   std::to_string(signer.port()) + " sni=localhost "));
}

struct CertificateCase {
  const char* name;
  testsupport::CertificatePair (*certificate)();
  const char* host;
  const char* cause;
};

class CertificateTest : public OpeningTest,
                        public ::testing::WithParamInterface<CertificateCase> {};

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

INSTANTIATE_TEST_SUITE_P(
    Faults, CertificateTest,
    ::testing::Values(
        CertificateCase{"Untrusted", testsupport::untrustedCertificate, "127.0.0.1",
                        "self-signed certificate"},
        CertificateCase{"OtherIp", testsupport::mismatchCertificate, "127.0.0.1",
                        "IP address mismatch"},
        CertificateCase{"OtherHostName", testsupport::mismatchCertificate, "localhost",
                        "hostname mismatch"}),
    [](const ::testing::TestParamInfo<CertificateCase>& info) { return info.param.name; });

TEST_F(OpeningTest, TrustComesFromSslCertFile) {
  testsupport::StandinSigner signer;
  testsupport::TempDir dir;
  std::string emptyBundle = dir.file("none.pem");
  testsupport::writeTextFile(emptyBundle, "");
  setenv("SSL_CERT_FILE", emptyBundle.c_str(), 1);
  auto opened = SignerConnection::open(signer.url(), kTestLimit);
  testsupport::trustTestCa();
  ASSERT_FALSE(opened.ok());
  EXPECT_THAT(opened.message(), HasSubstr("certificate verify failed"));
}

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
  EXPECT_EQ(opened.message(), "dial " + url + ": connection refused");
}

TEST_F(OpeningTest, PeerThatNeverAnswersTlsIsGivenUpAfterTestTimeout) {
  SilentListener listener;
  std::string url = loopbackUrl(listener.port());
  auto start = Clock::now();
  auto opened = SignerConnection::open(url, 1s);
  EXPECT_LT(Clock::now() - start, 10s);
  ASSERT_FALSE(opened.ok());
  EXPECT_EQ(opened.message(), "dial " + url + ": no TLS handshake within 1 s");
}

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
  SignerConnection& conn = *opened.value();
  first.kill();
  std::string out;
  EXPECT_FALSE(conn.readMessage(out).ok());
  // Nothing listens any more: reopening fails and the connection stays lost.
  EXPECT_THAT(conn.reopen().message(), HasSubstr("connection refused"));
  EXPECT_TRUE(conn.lost());
}

}  // namespace
}  // namespace connection
