// Connection failures' texts, in one place so that every path words them alike.
#include "connection/error_texts.h"

#include <cctype>

#include <boost/asio/error.hpp>
#include <boost/asio/ssl/error.hpp>
#include <boost/beast/core/error.hpp>
#include <boost/beast/websocket/error.hpp>

namespace connection {
namespace {

namespace net = boost::asio;
namespace websocket = boost::beast::websocket;

/// True for the ways a peer ends the transport without a closing handshake.
bool isDropped(const boost::system::error_code& ec) {
  // A peer that ends TCP without the TLS close_notify shows up as stream_truncated, one that ends
  // TLS in order as eof, and a write after the peer has gone may give broken_pipe, so one kind of
  // event arrives under several codes.
  return ec == net::error::eof || ec == net::ssl::error::stream_truncated ||
         ec == net::error::connection_reset || ec == net::error::connection_aborted ||
         ec == net::error::broken_pipe || ec == net::error::not_connected;
}

/// What the signer sent that broke the WebSocket protocol, when `ec` is such a
/// violation; empty otherwise.
std::string violationText(const boost::system::error_code& ec) {
  // Error numbers are unique only within their category, so without this test a socket error that
  // happens to share a number would be cast to a protocol violation below. The value `closed`
  // serves only to reach the category.
  if (ec.category() != websocket::make_error_code(websocket::error::closed).category()) return "";
  switch (static_cast<websocket::error>(ec.value())) {
    case websocket::error::bad_reserved_bits:
      return "the signer sent a frame with reserved bits set, such as a compressed frame, which was not negotiated";
    case websocket::error::bad_opcode:
      return "the signer sent a frame with a reserved opcode";
    case websocket::error::bad_frame_payload:
      return "the signer sent a text message that is not valid UTF-8";
    case websocket::error::bad_masked_frame:
      return "the signer sent a masked frame, which only a client may send";
    case websocket::error::bad_data_frame:
      return "the signer began a new message before it had ended the last one";
    case websocket::error::bad_continuation:
      return "the signer sent a continuation frame with no message to continue";
    case websocket::error::bad_control_fragment:
      return "the signer sent a control frame in fragments";
    case websocket::error::bad_control_size:
      return "the signer sent a control frame longer than 125 bytes";
    case websocket::error::bad_size:
      return "the signer sent a frame whose length is not in its shortest form";
    case websocket::error::bad_close_code:
      return "the signer sent a close frame with an invalid close code";
    case websocket::error::bad_close_size:
      return "the signer sent a close frame of an invalid size";
    case websocket::error::bad_close_payload:
      return "the signer sent a close frame whose reason is not valid UTF-8";
    // Codes of this category that have no text here, `closed` among them, give an empty string,
    // which sends transferError on to the text from describe.
    default:
      return "";
  }
}

}  // namespace

std::string describe(const boost::system::error_code& ec) {
  std::string text = ec.message();
  // The second letter decides: "Connection refused" becomes "connection refused", while "TLS
  // error" stays because 'L' is not lower case. The size test comes first, so empty and one-letter
  // texts pass unchanged. The casts matter because the cctype functions are undefined for negative
  // char values.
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
  // A close reason outranks `ec`, which is not looked at when `closedBy` is given. Code 1000 with
  // the reason "bye" ends in (close code 1000, reason "bye"), and with an empty reason in (close
  // code 1000).
  if (closedBy != nullptr) {
    std::string text(closedBy->reason.data(), closedBy->reason.size());
    error.message += "the signer closed the connection (close code " + std::to_string(closedBy->code) +
                     (text.empty() ? "" : ", reason \"" + text + "\"") + ")";
  } else if (ec == boost::beast::error::timeout) {
    // This is the one branch that changes the kind, so a caller can tell a passed deadline from
    // other failures without parsing the message.
    error.kind = common::ErrorKind::kTimeout;
    error.message += "i/o timeout: the " + operation + " deadline passed";
  } else if (isDropped(ec)) {
    error.message += "the signer dropped the connection (" + describe(ec) + ")";
  } else if (std::string violation = violationText(ec); !violation.empty()) {
    error.message += violation;
  } else {
    error.message += describe(ec);
  }
  return error;
}

common::Error closedConnectionError(const std::string& operation, const std::string& url) {
  return common::Error{operation + " " + url + ": the connection is closed", common::ErrorKind::kConnection};
}

}  // namespace connection
