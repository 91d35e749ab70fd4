// Parsing of the signer's wss:// address into host, port and request target.
#include <cctype>
#include <string>

#include <boost/asio/ip/address.hpp>

#include "connection/address.h"

namespace connection {
namespace {

std::string quoted(const std::string& text) { return "\"" + text + "\""; }

// Each refusal of parseAddress is built here, so they share one form: parse "<address>": <cause>.
common::Error failure(const std::string& url, const std::string& cause) {
  return common::Error{"parse " + quoted(url) + ": " + cause};
}

// A ':' or '%' is not accepted, which rules out unbracketed IPv6 literals and percent-encoded
// names. The cast is needed because isalnum is undefined for negative char values.
bool isHostNameChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.' || c == '_' ||
         c == '~';
}

std::string lowerAscii(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

}  // namespace

common::Result<Address> parseAddress(const std::string& url) {
  // Checked over the whole address before it is split, so no line break or space can end up in the
  // request target. Bytes from 0x80 up pass this test.
  for (char c : url) {
    auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7f) return failure(url, "invalid control character in address");
    if (byte == ' ') return failure(url, "invalid space in address");
  }

  std::size_t schemeEnd = url.find("://");
  if (schemeEnd == std::string::npos || schemeEnd == 0) {
    return failure(url, "missing scheme: the signer address starts with \"wss://\"");
  }
  std::string scheme = lowerAscii(url.substr(0, schemeEnd));
  if (scheme != "wss") {
    return failure(url, "unsupported scheme " + quoted(scheme) +
                            ": the signer is reached over TLS, use \"wss\"");
  }

  std::size_t authorityStart = schemeEnd + 3;
  // The authority is cut out first, so an '@' or ':' in the path or query is not taken for user
  // information or a port.
  std::size_t authorityEnd = url.find_first_of("/?#", authorityStart);
  if (authorityEnd == std::string::npos) authorityEnd = url.size();
  std::string authority = url.substr(authorityStart, authorityEnd - authorityStart);
  if (authority.find('@') != std::string::npos) {
    return failure(url, "user information in the address is not supported");
  }

  Address address;
  std::string portText;  // with its leading ':' when present
  // The brackets keep the literal's own colons apart from the port's: "[::1]:8443" gives host
  // "::1" and portText ":8443".
  if (!authority.empty() && authority.front() == '[') {
    std::size_t close = authority.find(']');
    if (close == std::string::npos) return failure(url, "missing ']' in host");
    address.host = authority.substr(1, close - 1);
    portText = authority.substr(close + 1);
    if (!portText.empty() && portText.front() != ':') {
      return failure(url, "invalid port " + quoted(portText) + " after host");
    }
    boost::system::error_code ec;
    auto ip = boost::asio::ip::make_address_v6(address.host, ec);
    // A literal with a nonzero zone index, such as "fe80::1%1", parses but is refused as well.
    if (ec || ip.scope_id() != 0) {
      return failure(url, "invalid IPv6 address " + quoted(address.host));
    }
  } else {
    // Splits at the last colon; any earlier one stays in the host and fails the character test
    // below. Without a colon the whole authority is the host.
    std::size_t colon = authority.rfind(':');
    address.host = authority.substr(0, colon);
    if (colon != std::string::npos) portText = authority.substr(colon);
    for (char c : address.host) {
      if (!isHostNameChar(c)) {
        return failure(url, "invalid character " + quoted(std::string(1, c)) + " in host name");
      }
    }
  }

  // portText is empty or starts with ':'; a bare ':' means the default port.
  std::string digits = portText.empty() ? "" : portText.substr(1);
  for (char c : digits) {
    if (!std::isdigit(static_cast<unsigned char>(c))) {
      return failure(url, "invalid port " + quoted(portText) + " after host");
    }
  }
  if (address.host.empty()) return failure(url, "missing host");
  if (digits.empty()) {
    address.port = "443";
  } else {
    // Leading zeros are dropped before the length test: "00443" becomes "443", and "000" becomes
    // "0", which is accepted.
    std::size_t first = digits.find_first_not_of('0');
    std::string number = first == std::string::npos ? "0" : digits.substr(first);
    // The length test comes first and limits stoul to at most 99999, so it cannot overflow; the
    // digit loop has already ruled out text it could not convert.
    if (number.size() > 5 || std::stoul(number) > 65535) {
      return failure(url, "port " + quoted(digits) + " out of range");
    }
    address.port = number;
  }

  std::size_t fragment = url.find('#', authorityEnd);
  // The query stays in the target and only the fragment is cut off. With nothing after the
  // authority this is the empty string.
  address.path = url.substr(authorityEnd, fragment == std::string::npos ? std::string::npos
                                                                        : fragment - authorityEnd);
  if (address.path.empty() || address.path.front() != '/') address.path.insert(0, "/");
  return address;
}

}  // namespace connection
