// The port check: TCP only, true only when something accepts.
#include "connection/port_check.h"

#include <chrono>
#include <string>

#include <gtest/gtest.h>

#include "connection_test_support.h"

namespace connection {
namespace {

using namespace std::chrono_literals;

TEST(PortCheckTest, IsTrueOnlyWhenSomethingAcceptsAtTheAddress) {
  // A listener that never answers: TCP alone is enough, no TLS is tried.
  SilentListener listener;
  EXPECT_TRUE(acceptsTcpConnections(loopbackUrl(listener.port()), 5s));
  EXPECT_FALSE(acceptsTcpConnections(loopbackUrl(refusingPort()), 5s));
  EXPECT_FALSE(acceptsTcpConnections("ws://127.0.0.1:1/signer/", 5s));
}

}  // namespace
}  // namespace connection
