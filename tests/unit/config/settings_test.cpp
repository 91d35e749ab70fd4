/*
 * Fixes the built-in run settings and the behaviour of the two functions that rewrite
 * RunSettings::ServerURL. Both functions are driven from local case tables, with a fresh
 * RunSettings for each case so that no URL carries over to the next.
 */
#include "config/settings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace config {
namespace {

TEST(SettingsTest, BuiltInValues) {
  EXPECT_EQ(kDomainAddress, "wss://signer.localhost:65166/signer/");
  EXPECT_EQ(kLoopbackDefaultAddress, "wss://127.0.0.1:65166/signer/");
  EXPECT_EQ(std::string(GoldenFilesDir), "golden_files");
  EXPECT_EQ(std::string(SignedFilesDir), "arquivos-assinados");
  EXPECT_EQ(std::string(TestMessagesFile), "arquivos-de-teste/nao-interativas.json");
  EXPECT_EQ(TestTimeout, 600);
  const RunSettings settings;
  EXPECT_EQ(settings.ServerURL, kDomainAddress);
  EXPECT_EQ(settings.testTimeout.count(), 600);
  EXPECT_EQ(settings.goldenMode, GoldenMode::kOff);
}

TEST(ServerUrlTest, SetServerPortPutsThePortIntoTheLoopbackAddressUnchecked) {
  const struct {
    std::string port;
    std::string url;
  } cases[] = {
      {"44444", "wss://127.0.0.1:44444/signer/"},
      {"65166", "wss://127.0.0.1:65166/signer/"},
      {"abc", "wss://127.0.0.1:abc/signer/"},
      {" 1 ", "wss://127.0.0.1: 1 /signer/"},
      {"", "wss://127.0.0.1:/signer/"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("port \"" + c.port + "\"");
    RunSettings settings;
    SetServerPort(settings, c.port);
    EXPECT_EQ(settings.ServerURL, c.url);
  }
}

TEST(ServerUrlTest, SetLocalhost) {
  const std::string before = "wss://before:1/signer/";
  const struct {
    bool useLocalhost;
    std::string port;
    std::string url;
  } cases[] = {
      {true, "", kLoopbackDefaultAddress},
      {true, "123", "wss://127.0.0.1:123/signer/"},
      {false, "", before},
      {false, "123", before},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "useLocalhost " << c.useLocalhost << ", port \"" << c.port << "\"");
    RunSettings settings;
    // A URL that matches neither default shows whether the call left it alone.
    settings.ServerURL = before;
    SetLocalhost(settings, c.useLocalhost, c.port);
    EXPECT_EQ(settings.ServerURL, c.url);
  }
}

}  // namespace
}  // namespace config
