#include <gtest/gtest.h>

#include <string>

#include "config/options.h"
#include "config/settings.h"

namespace config {
namespace {

// Starts each case from the built-in ServerURL and restores it afterwards.
class AddressSelectionTest : public ::testing::Test {
 protected:
  AddressSelectionTest() { ServerURL = kDomainAddress; }
  ~AddressSelectionTest() override { ServerURL = saved_; }

  /// Runs the selection and returns what it printed on the standard output.
  std::string select(const Options& options) {
    ::testing::internal::CaptureStdout();
    selectAddress(options);
    return ::testing::internal::GetCapturedStdout();
  }

 private:
  std::string saved_ = ServerURL;
};

TEST_F(AddressSelectionTest, Outcomes) {
  const struct {
    std::string label;
    std::string wsPort;
    bool useLocalhost;
    std::string url;
    std::string printed;
  } cases[] = {
      {"default -ws", "65156", true, "wss://127.0.0.1:65156/signer/",
       "Usando porta WebSocket customizada: 65156\n"},
      {"-ws given, -localhost=false ignored", "44444", false, "wss://127.0.0.1:44444/signer/",
       "Usando porta WebSocket customizada: 44444\n"},
      {"-ws 65166 is still a custom port", "65166", true, "wss://127.0.0.1:65166/signer/",
       "Usando porta WebSocket customizada: 65166\n"},
      {"-ws not a number", "abc", true, "wss://127.0.0.1:abc/signer/",
       "Usando porta WebSocket customizada: abc\n"},
      {"-ws= picks the loopback default", "", true, "wss://127.0.0.1:65166/signer/",
       "Usando localhost ao invés do domínio\n"},
      {"-ws= -localhost=false keeps the domain", "", false, "wss://signer.localhost:65166/signer/", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    ServerURL = kDomainAddress;
    Options options;
    options.wsPort = c.wsPort;
    options.useLocalhost = c.useLocalhost;
    EXPECT_EQ(select(options), c.printed);
    EXPECT_EQ(ServerURL, c.url);
  }
}

// The default -ws is not empty, so a run without options never reaches the
// -localhost branch.
TEST_F(AddressSelectionTest, RunWithoutOptionsUsesTheDefaultPort) {
  const Options options = parseOptions("testar", {}).options;
  EXPECT_EQ(select(options), "Usando porta WebSocket customizada: 65156\n");
  EXPECT_EQ(ServerURL, "wss://127.0.0.1:65156/signer/");
}

}  // namespace
}  // namespace config
