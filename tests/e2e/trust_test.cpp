// Which signer certificates the harness trusts, and the line that a refused
// one gives: the same line on every build, since the verification is
// OpenSSL's everywhere; and on Windows, trust that comes from the Windows
// certificate store alone.
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "e2e/background_fixture.h"
#include "e2e/run_fixture.h"
#include "support/signer_fixture.h"
#include "support/testar_command.h"

namespace {

using ::testing::ElementsAre;

const char kHint[] =
    " (if the signer's certificate authority is not in the system's trust store, name it with "
    "SSL_CERT_FILE=/path/to/ca.pem)";

struct RefusedCase {
  const char* name;
  std::function<testsupport::CertificatePair()> certificate;
  const char* reason;
};

class RefusedCertificateTest : public e2e::RunTest, public ::testing::WithParamInterface<RefusedCase> {
 protected:
  void SetUp() override {
    e2e::RunTest::SetUp();
    signer_ = std::make_unique<testsupport::StandinSigner>(GetParam().certificate());
    ASSERT_NE(signer_->port(), 0);
  }
};

TEST_P(RefusedCertificateTest, EndsTheRunWithOpenSslsReasonBeforeAnythingIsSent) {
  auto outcome = runCatalogue(R"([{"id":"T","messageContent":{"command":"sign","type":"text"}}])");
  EXPECT_EQ(outcome.exitStatus, 1);
  EXPECT_EQ(e2e::fatalLine(outcome), "dial wss://127.0.0.1:" + portText() +
                                         "/signer/: TLS handshake: certificate verify failed: " +
                                         GetParam().reason + kHint);
  // The stand-in saw the connection end, and no upgrade request before that.
  std::vector<std::string> lines;
  for (int i = 0; i < 200 && lines.empty(); ++i) {
    lines = signer_->logLines();
    if (lines.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_FALSE(lines.empty());
  EXPECT_THAT(lines[0], ::testing::StartsWith("ended: "));
}

INSTANTIATE_TEST_SUITE_P(
    Certificates, RefusedCertificateTest,
    ::testing::Values(
        RefusedCase{"SelfSigned", testsupport::untrustedCertificate, "self-signed certificate"},
        RefusedCase{"UnknownAuthority", testsupport::storeServerCertificate,
                    "unable to get local issuer certificate"},
        RefusedCase{"Expired", testsupport::expiredCertificate, "certificate has expired"},
        RefusedCase{"OtherAddress", testsupport::mismatchCertificate, "IP address mismatch"}),
    [](const ::testing::TestParamInfo<RefusedCase>& info) { return info.param.name; });

/// testar.exe trusts what the Windows "ROOT" store holds: the store CA is put
/// in the current user's store of the Wine prefix for the test, through the
/// Windows certificate API (as `certutil -user -addstore Root` does), and
/// taken out again.
class WindowsStoreTest : public e2e::RunTest {
 protected:
  void SetUp() override {
    if (!testsupport::testarUnderWine()) {
      GTEST_SKIP() << "the Windows certificate store is testar.exe's; this build trusts OpenSSL's locations";
    }
    const char* tool = std::getenv("TESTAR_TEST_ROOT_STORE");
    ASSERT_NE(tool, nullptr) << "TESTAR_TEST_ROOT_STORE names no root-store.exe (scripts/test --windows sets it)";
    tool_ = tool;
    e2e::RunTest::SetUp();
    signer_ = std::make_unique<testsupport::StandinSigner>(testsupport::storeServerCertificate());
    ASSERT_NE(signer_->port(), 0);
    // No SSL_CERT_FILE: the store alone decides.
    environment_ = {"SSL_CERT_FILE="};
  }

  void TearDown() override {
    if (!tool_.empty()) (void)store("remove");
  }

  /// Runs root-store.exe ACTION with the store CA; its exit status.
  int store(const std::string& action) {
    const testsupport::TestarCommand& wine = testsupport::testarCommand();
    std::vector<std::string> args = wine.leadingArgs;
    args.erase(args.end() - 1);  // testar.exe itself
    args.push_back(tool_);
    args.push_back(action);
    args.push_back(testsupport::testarAbsolutePath(testsupport::storeCaFile()));
    testsupport::ProcessOutcome outcome = testsupport::runProcess(wine.program, args);
    EXPECT_EQ(outcome.exitStatus, 0) << outcome.err;
    return outcome.exitStatus;
  }

  std::string tool_;
};

TEST_F(WindowsStoreTest, CaInTheCurrentUsersRootStoreIsTrustedWithoutSslCertFile) {
  const std::string catalogue = R"([{"id":"T","messageContent":{"command":"sign","type":"text"}}])";
  ASSERT_EQ(store("add"), 0);
  auto trusted = runCatalogue(catalogue);
  EXPECT_EQ(trusted.exitStatus, 0) << trusted.err;
  EXPECT_THAT(synthetic(), ElementsAre("ID: T, Status: Success, Command: sign"));

  ASSERT_EQ(store("remove"), 0);
  auto refused = runCatalogue(catalogue);
  EXPECT_EQ(refused.exitStatus, 1);
  EXPECT_EQ(e2e::fatalLine(refused),
            "dial wss://127.0.0.1:" + portText() +
                "/signer/: TLS handshake: certificate verify failed: unable to get local issuer certificate" + kHint);
}

}  // namespace
