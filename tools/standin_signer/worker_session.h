// A connection served as a signer whose WebSocket layer runs apart from its
// signing: the connection's own thread reads every frame as it comes and
// answers each ping at once (unless pings are dropped), and hands each
// request to a worker thread of its own, which waits out the script's delays
// and then has its answer written. Answers thus go out as each is done: out
// of the order of the requests when their delays differ, and after the pongs
// of the pings sent behind them. Every write is posted to the connection's
// thread and goes out there, one at a time, in the order posted.
#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/stream.hpp>

#include "event_log.h"
#include "session.h"

namespace standin {

/// Serves the WebSocket connection on `tls`, its opening handshake done
/// (`ioc` is its socket's io_context, not yet running), until it ends; logs
/// as serveConnection does. Never throws.
void serveWithWorkers(boost::asio::ssl::stream<boost::asio::ip::tcp::socket>& tls, boost::asio::io_context& ioc,
                      EventLog& log, const ServerBehaviour& behaviour);

}  // namespace standin
