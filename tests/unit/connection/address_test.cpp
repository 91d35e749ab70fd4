/*
 * Checks how parseAddress splits a signer address into host, port and path, and which text it
 * fails with. Two parameterized suites share the work: one holds addresses that must parse, with
 * their expected parts, the other holds addresses that must be refused, with the complete message.
 * Each table row runs as a test of its own, so one failing row does not hide the others.
 */
#include <gtest/gtest.h>

#include "connection/address.h"

namespace connection {
namespace {

// An address and the parts expected from it. The port is text, compared after normalization, so
// 0080 has to come back as 80.
struct ValidCase {
  const char* url;
  const char* host;
  const char* port;
  const char* path;
};

class ValidAddressTest : public ::testing::TestWithParam<ValidCase> {};

TEST_P(ValidAddressTest, SplitsHostPortAndPath) {
  const ValidCase& c = GetParam();
  auto address = parseAddress(c.url);
  // A refused address ends the test here and prints the reason, because the parts below exist only
  // on success.
  ASSERT_TRUE(address.ok()) << address.message();
  EXPECT_EQ(address.value().host, c.host);
  EXPECT_EQ(address.value().port, c.port);
  EXPECT_EQ(address.value().path, c.path);
}

// The rows pin the defaults and the clean-up: a missing or empty port becomes 443, a missing path
// becomes /, and the brackets around an IPv6 host are dropped. The scheme matches in any case. A
// query stays with the path while a fragment is cut, so /a?b=c#frag gives /a?b=c, and ?q straight
// after the host gives /?q.
INSTANTIATE_TEST_SUITE_P(
    Forms, ValidAddressTest,
    ::testing::Values(
        ValidCase{"wss://127.0.0.1:65156/signer/", "127.0.0.1", "65156", "/signer/"},
        ValidCase{"wss://signer.localhost:65166/signer/", "signer.localhost", "65166", "/signer/"},
        ValidCase{"wss://127.0.0.1/signer/", "127.0.0.1", "443", "/signer/"},
        ValidCase{"wss://127.0.0.1:/signer/", "127.0.0.1", "443", "/signer/"},
        ValidCase{"wss://[::1]:8443/signer/", "::1", "8443", "/signer/"},
        ValidCase{"wss://[::1]/x", "::1", "443", "/x"},
        ValidCase{"wss://host:0080", "host", "80", "/"},
        ValidCase{"WSS://host:1/a?b=c#frag", "host", "1", "/a?b=c"},
        ValidCase{"wss://host?q", "host", "443", "/?q"}));

struct InvalidCase {
  const char* url;
  const char* message;  // the whole failure text
};

class InvalidAddressTest : public ::testing::TestWithParam<InvalidCase> {};

TEST_P(InvalidAddressTest, FailsNamingTheAddressAndTheFault) {
  const InvalidCase& c = GetParam();
  auto address = parseAddress(c.url);
  ASSERT_FALSE(address.ok());
  // Compares the whole text, so any rewording of a message in the parser needs the same change in
  // the table.
  EXPECT_EQ(address.message(), c.message);
}

// 65536 is one above the highest port, 65535, and has a message apart from that for a port that is
// not a number. An IPv6 host without brackets is refused for its colons. The address is quoted
// unchanged, so the last row expects a real line break inside the message.
INSTANTIATE_TEST_SUITE_P(
    Faults, InvalidAddressTest,
    ::testing::Values(
        InvalidCase{"wss://127.0.0.1:abc/signer/",
                    "parse \"wss://127.0.0.1:abc/signer/\": invalid port \":abc\" after host"},
        InvalidCase{"wss://127.0.0.1:-1/signer/",
                    "parse \"wss://127.0.0.1:-1/signer/\": invalid port \":-1\" after host"},
        InvalidCase{"wss://::1/signer/",
                    "parse \"wss://::1/signer/\": invalid character \":\" in host name"},
        InvalidCase{"wss://[::1]x/", "parse \"wss://[::1]x/\": invalid port \"x\" after host"},
        InvalidCase{"wss://127.0.0.1:65536/",
                    "parse \"wss://127.0.0.1:65536/\": port \"65536\" out of range"},
        InvalidCase{"ws://127.0.0.1:1/signer/",
                    "parse \"ws://127.0.0.1:1/signer/\": unsupported scheme \"ws\": the signer is "
                    "reached over TLS, use \"wss\""},
        InvalidCase{"https://127.0.0.1:1/signer/",
                    "parse \"https://127.0.0.1:1/signer/\": unsupported scheme \"https\": the "
                    "signer is reached over TLS, use \"wss\""},
        InvalidCase{"127.0.0.1:1/signer/",
                    "parse \"127.0.0.1:1/signer/\": missing scheme: the signer address starts "
                    "with \"wss://\""},
        InvalidCase{"", "parse \"\": missing scheme: the signer address starts with \"wss://\""},
        InvalidCase{"wss:///signer/", "parse \"wss:///signer/\": missing host"},
        InvalidCase{"wss://:1/signer/", "parse \"wss://:1/signer/\": missing host"},
        InvalidCase{"wss://[::1/", "parse \"wss://[::1/\": missing ']' in host"},
        InvalidCase{"wss://[nothost]/",
                    "parse \"wss://[nothost]/\": invalid IPv6 address \"nothost\""},
        InvalidCase{"wss://user@host/", "parse \"wss://user@host/\": user information in the "
                                        "address is not supported"},
        InvalidCase{"wss://ho$t/", "parse \"wss://ho$t/\": invalid character \"$\" in host name"},
        InvalidCase{"wss://host/a b", "parse \"wss://host/a b\": invalid space in address"},
        InvalidCase{"wss://host/\n", "parse \"wss://host/\n\": invalid control character in "
                                     "address"}));

}  // namespace
}  // namespace connection
