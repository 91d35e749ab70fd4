// Trust anchors from PEM files and from the caller's store.
#include "signatures/trust_anchors.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <openssl/x509_vfy.h>

#include "signatures/verify.h"
#include "signatures_fixture.h"
#include "signing/cms_signing.h"
#include "support/temp_dir.h"

namespace {

using signatures::TrustAnchors;
using standin::signing::Breakage;
using ::testing::HasSubstr;

/// Whether a CMS signature by the signer for `breakage` verifies with `anchors`.
bool verifiesWith(const TrustAnchors& anchors, Breakage breakage) {
  standin::signing::CmsOptions options;
  options.breakage = breakage;
  auto signature = standin::signing::signCms("text", signatures_test::identities(), options);
  EXPECT_TRUE(signature.ok()) << signature.message();
  return signatures_test::only(signatures::verifyCms(signature.value(), std::nullopt, anchors)).verified();
}

TEST(TrustAnchorsTest, EveryAuthorityOfAFileIsTrusted) {
  testsupport::TempDir dir;
  testsupport::writeTextFile(dir.path() / "both.pem",
                             testsupport::readTextFile(signatures_test::certificateFile("ca.pem")) +
                                 testsupport::readTextFile(signatures_test::certificateFile("other-ca.pem")));
  auto anchors = TrustAnchors::fromPemFile(dir.file("both.pem"));
  ASSERT_TRUE(anchors.ok()) << anchors.message();
  EXPECT_TRUE(verifiesWith(anchors.value(), Breakage::kNone));
  EXPECT_TRUE(verifiesWith(anchors.value(), Breakage::kAuthority));
}

TEST(TrustAnchorsTest, OnlyTheAuthoritiesOfTheFileAreTrusted) {
  EXPECT_TRUE(verifiesWith(signatures_test::testAnchors(), Breakage::kNone));
  EXPECT_FALSE(verifiesWith(signatures_test::testAnchors(), Breakage::kAuthority));
}

TEST(TrustAnchorsTest, ASignerCertificateItselfIsAnAnchor) {
  auto anchors = TrustAnchors::fromPemFile(signatures_test::certificateFile("signer.pem"));
  ASSERT_TRUE(anchors.ok()) << anchors.message();
  EXPECT_TRUE(verifiesWith(anchors.value(), Breakage::kNone));
}

TEST(TrustAnchorsTest, AStoreOfTheCallerIsShared) {
  X509_STORE* store = X509_STORE_new();
  ASSERT_EQ(X509_STORE_load_file(store, signatures_test::certificateFile("other-ca.pem").c_str()), 1);
  const TrustAnchors anchors = TrustAnchors::fromStore(store);
  X509_STORE_free(store);  // the anchors hold their own reference
  const TrustAnchors copy = anchors;
  EXPECT_EQ(copy.store(), anchors.store());
  EXPECT_TRUE(verifiesWith(copy, Breakage::kAuthority));
  EXPECT_FALSE(verifiesWith(copy, Breakage::kNone));
}

struct BadFileCase {
  const char* name;
  const char* content;  // null: no file at all
  const char* reason;   // a part of it
};

class TrustAnchorsFileTest : public ::testing::TestWithParam<BadFileCase> {};

TEST_P(TrustAnchorsFileTest, FailsSayingWhy) {
  testsupport::TempDir dir;
  const std::string path = dir.file("ca.pem");
  if (GetParam().content != nullptr) testsupport::writeTextFile(path, GetParam().content);
  auto anchors = TrustAnchors::fromPemFile(path);
  ASSERT_FALSE(anchors.ok());
  EXPECT_THAT(anchors.message(), HasSubstr(path));
  EXPECT_THAT(anchors.message(), HasSubstr(GetParam().reason));
}

INSTANTIATE_TEST_SUITE_P(
    Files, TrustAnchorsFileTest,
    ::testing::Values(BadFileCase{"Missing", nullptr, "Cannot read the signing authorities"},
                      BadFileCase{"Empty", "", "hold no PEM certificate"},
                      BadFileCase{"AKeyOnly", "-----BEGIN PRIVATE KEY-----\nAAAA\n-----END PRIVATE KEY-----\n",
                                  "hold no PEM certificate"},
                      BadFileCase{"ABrokenCertificate", "-----BEGIN CERTIFICATE-----\n!!!!\n-----END CERTIFICATE-----\n",
                                  "cannot be read"}),
    [](const ::testing::TestParamInfo<BadFileCase>& info) { return info.param.name; });

}  // namespace
