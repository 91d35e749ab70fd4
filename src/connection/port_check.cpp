// The port check: resolve, then connect, on a private io_context that a timer
// stops at the limit.
#include "connection/port_check.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>

#include <exception>

#include "connection/address.h"

namespace connection {

// Gets its answer by racing a lookup-and-connect chain against a timer, all run on the calling
// thread inside run(); whichever side ends first cancels the other, so the call blocks no longer
// than the attempt needs. Failures of every kind come back as false, so false alone does not prove
// the port free.
bool acceptsTcpConnections(const std::string& url, std::chrono::seconds limit) {
  namespace net = boost::asio;
  using tcp = net::ip::tcp;
  common::Result<Address> address = parseAddress(url);
  if (!address.ok()) return false;
  try {
    // Declared first so that it is destroyed last: the resolver, socket and timer need it alive.
    net::io_context ioc{1};
    tcp::resolver resolver(ioc);
    tcp::socket socket(ioc);
    net::steady_timer timer(ioc, limit);
    bool connected = false;
    resolver.async_resolve(address.value().host, address.value().port,
                           tcp::resolver::numeric_service,
                           [&](const boost::system::error_code& ec, tcp::resolver::results_type found) {
                             if (ec) {
                               // Without this cancel, run() would keep waiting for the timer until
                               // the whole limit had passed.
                               timer.cancel();
                               return;
                             }
                             net::async_connect(socket, found,
                                                [&](const boost::system::error_code& connectError,
                                                    const tcp::endpoint&) {
                                                  connected = !connectError;
                                                  timer.cancel();
                                                });
                           });
    timer.async_wait([&](const boost::system::error_code& ec) {
      if (ec) return;  // cancelled: the attempt ended first
      resolver.cancel();
      boost::system::error_code ignored;
      socket.close(ignored);
    });
    // Returns once no handler is pending; the handlers hold references to the locals above.
    ioc.run();
    return connected;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace connection
