// The texts of connection failures, as the user reads them: an error code's
// own text in our casing, a time limit, and the error of a send or read that
// failed (the signer's close, a passed deadline, a dropped connection, what
// the signer sent that broke the protocol, or the cause itself). Each error
// names the operation and the address first: "read wss://127.0.0.1:65156/signer/: ...".
#pragma once

#include <chrono>
#include <string>

#include <boost/beast/websocket/rfc6455.hpp>
#include <boost/system/error_code.hpp>

#include "common/result.h"

namespace connection {

/// An error_code's text, starting in lower case like the rest of our messages
/// (an initial that begins an acronym, as in "TLS", stays).
std::string describe(const boost::system::error_code& ec);

/// A time limit as the opening's errors state it: "10 s".
std::string secondsText(std::chrono::seconds limit);

/// The error of `operation` ("read", "write", "dial") on `url` that failed
/// with `ec`: the signer's close code and reason when `closedBy` is given,
/// kTimeout for a passed deadline, else the cause (kConnection): a frame of
/// the signer's that broke the WebSocket protocol says what the signer sent.
common::Error transferError(const std::string& operation, const std::string& url,
                            const boost::system::error_code& ec,
                            const boost::beast::websocket::close_reason* closedBy);

/// The error of `operation` on `url` once the connection is closed.
common::Error closedConnectionError(const std::string& operation, const std::string& url);

}  // namespace connection
