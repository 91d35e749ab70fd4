// Connection failures' texts, in one place so that every path words them alike.
#include "connection/error_texts.h"

#include <cctype>

#include <boost/asio/error.hpp>
#include <boost/asio/ssl/error.hpp>
#include <boost/beast/core/error.hpp>

namespace connection {
namespace {

namespace net = boost::asio;

/// True for the ways a peer ends the transport without a closing handshake.
bool isDropped(const boost::system::error_code& ec) {
  return ec == net::error::eof || ec == net::ssl::error::stream_truncated ||
         ec == net::error::connection_reset || ec == net::error::connection_aborted ||
         ec == net::error::broken_pipe || ec == net::error::not_connected;
}

}  // namespace

std::string describe(const boost::system::error_code& ec) {
  std::string text = ec.message();
  if (text.size() > 1 && std::isupper(static_cast<unsigned char>(text[0])) &&
      std::islower(static_cast<unsigned char>(text[1]))) {
    text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
  }
  return text;
}

std::string secondsText(std::chrono::seconds limit) { return std::to_string(limit.count()) + " s"; }

common::Error transferError(const std::string& operation, const std::string& url,
                            const boost::system::error_code& ec,
                            const boost::beast::websocket::close_reason* closedBy) {
  common::Error error{operation + " " + url + ": ", common::ErrorKind::kConnection};
  if (closedBy != nullptr) {
    std::string text(closedBy->reason.data(), closedBy->reason.size());
    error.message += "the signer closed the connection (close code " + std::to_string(closedBy->code) +
                     (text.empty() ? "" : ", reason \"" + text + "\"") + ")";
  } else if (ec == boost::beast::error::timeout) {
    error.kind = common::ErrorKind::kTimeout;
    error.message += "i/o timeout: the " + operation + " deadline passed";
  } else if (isDropped(ec)) {
    error.message += "the signer dropped the connection (" + describe(ec) + ")";
  } else {
    error.message += describe(ec);
  }
  return error;
}

common::Error closedConnectionError(const std::string& operation, const std::string& url) {
  return common::Error{operation + " " + url + ": the connection is closed", common::ErrorKind::kConnection};
}

}  // namespace connection
