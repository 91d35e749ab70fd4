// One connection to the stand-in signer, served on its own thread: TLS, the
// opening handshake (path "/signer/" and origin "http://localhost/" only),
// then one answer per request message until the connection ends.
#pragma once

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/context.hpp>

#include "event_log.h"

namespace standin {

/// Serves `socket` until the connection ends. Never throws.
void serveConnection(boost::asio::ip::tcp::socket socket, boost::asio::ssl::context& tls,
                     EventLog& log);

}  // namespace standin
