// One connection to the stand-in signer, served on its own thread: TLS, the
// opening handshake (path "/signer/" and origin "http://localhost/" only),
// then one answer per request message until the connection ends: in the
// order of the requests, or, with workers, as each is done.
#pragma once

#include <string>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/context.hpp>

#include "event_log.h"

namespace standin {

/// What the server does with the client's pings.
enum class PingMode {
  /// Handled in order with the requests, as most servers do: a ping is read,
  /// and answered, only once everything sent for the requests before it has
  /// gone out (a delayed extra message included).
  kSequential,
  /// Answered at once, also while an extra message that "extraDelayMs"
  /// holds back is still to go out (a request that comes meanwhile is
  /// answered after that message).
  kAsync,
  /// Never answered.
  kDrop,
};

/// What every connection of the server does besides answering requests.
struct ServerBehaviour {
  PingMode pings = PingMode::kSequential;
  /// A text message sent right after the opening handshake, before anything is read (none when empty).
  std::string greeting;
  /// Close (1000) right after the opening handshake (and the greeting), reading nothing.
  bool closeAtOpen = false;
  /// Each request is answered by a worker of its own while the connection
  /// reads on (see worker_session.h); `pings` is then kDrop or answered at once.
  bool workers = false;
  /// A request member that every generated answer carries too (none when empty).
  std::string echo;
};

/// Serves `socket` until the connection ends. Never throws.
void serveConnection(boost::asio::ip::tcp::socket socket, boost::asio::ssl::context& tls,
                     EventLog& log, const ServerBehaviour& behaviour);

}  // namespace standin
