#include "config/settings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace config {
namespace {

// Restores ServerURL, the one setting the tests change.
class ServerUrlTest : public ::testing::Test {
 protected:
  ~ServerUrlTest() override { ServerURL = saved_; }

 private:
  std::string saved_ = ServerURL;
};

TEST(SettingsTest, BuiltInValues) {
  EXPECT_EQ(kDomainAddress, "wss://signer.localhost:65166/signer/");
  EXPECT_EQ(kLoopbackDefaultAddress, "wss://127.0.0.1:65166/signer/");
  EXPECT_EQ(ServerURL, kDomainAddress);
  EXPECT_EQ(GoldenFilesDir, "golden_files");
  EXPECT_EQ(SignedFilesDir, "arquivos-assinados");
  EXPECT_EQ(TestMessagesFile, "arquivos-de-teste/nao-interativas.json");
  EXPECT_EQ(TestTimeout, 600);
}

TEST_F(ServerUrlTest, SetServerPortPutsThePortIntoTheLoopbackAddressUnchecked) {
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
    ServerURL = kDomainAddress;
    SetServerPort(c.port);
    EXPECT_EQ(ServerURL, c.url);
  }
}

TEST_F(ServerUrlTest, SetLocalhost) {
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
    ServerURL = before;
    SetLocalhost(c.useLocalhost, c.port);
    EXPECT_EQ(ServerURL, c.url);
  }
}

}  // namespace
}  // namespace config
