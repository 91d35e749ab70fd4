// The stand-in signer: a TLS WebSocket server on 127.0.0.1 that honours the
// signer contract, so that the harness can be run and tested without the real
// signer. Each connection is served on its own thread.
//
//   standin-signer --cert FILE --key FILE [--port N] [--port-file FILE] [--log FILE]
//                  [--lifeline PORT] [--pings sequential|async|drop]
//                  [--greeting TEXT] [--close-at-open] [--workers] [--echo KEY]
//                  [--signing-dir DIR]
//
// It also takes the signer's launch arguments, so that a `java` script can
// start it: "-Dws=PORT" sets the port, "-test-config PATH" is announced on the
// standard output as "test-config: PATH", "-bg" and other Java options
// (-D..., -X..., --add-..., -jar FILE) are accepted and ignored. The
// environment variables STANDIN_CERT, STANDIN_KEY, STANDIN_LOG and
// STANDIN_PORT_FILE stand for the options of the same names.
// --port 0 (the default) takes any free port; --port-file receives the bound
// port once the server listens. It runs until it is killed or, with
// --lifeline PORT, until the connection it makes at start to 127.0.0.1:PORT
// ends: a process that cannot kill it (a Windows test under Wine, which
// starts it detached) holds the other end, and closing it, or ending, stops
// the stand-in. --pings says what becomes of the client's pings (see
// session.h): handled in order with the requests (sequential, the default),
// answered at once even while a delayed extra message is to come (async), or
// never answered (drop). --greeting sends a text message to each connection
// right after its opening handshake, before anything is read;
// --close-at-open closes each connection (1000) right then. --workers hands
// each request to a worker thread of its own, which answers once its delays
// are done, while the connection answers pings at once (or never, with
// --pings drop): answers may come out of order and after later pongs (see
// worker_session.h). --echo KEY copies the request's top-level KEY member
// into every generated answer, as signers that echo an id do. --signing-dir
// makes the signatures real, signed with the keys and certificates that
// scripts/make-test-certs wrote in DIR (see real_signing.h), a worker's
// answers as well.
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/context.hpp>

#include "event_log.h"
#include "real_signing.h"
#include "session.h"

namespace {

namespace net = boost::asio;
namespace ssl = net::ssl;
using tcp = net::ip::tcp;

struct Options {
  std::string cert;
  std::string key;
  std::string port = "0";
  std::string portFile;
  std::string log;
  std::string lifeline;
  std::string pings = "sequential";
  std::string signingDir;
  standin::ServerBehaviour behaviour;
};

/// Connects to the loopback `port` and ends the process as soon as that
/// connection ends (or cannot be made).
void holdLifeline(const std::string& port) {
  auto ioc = std::make_shared<net::io_context>();
  auto socket = std::make_shared<tcp::socket>(*ioc);
  boost::system::error_code ec;
  socket->connect(tcp::endpoint(net::ip::make_address_v4("127.0.0.1"), static_cast<unsigned short>(std::stoul(port))),
                  ec);
  if (ec) {
    std::cerr << "standin-signer: lifeline on port " << port << ": " << ec.message() << "\n";
    std::_Exit(1);
  }
  std::thread([ioc, socket] {
    char byte;
    boost::system::error_code error;
    while (!error) socket->read_some(net::buffer(&byte, 1), error);
    std::_Exit(0);
  }).detach();
}

std::string fromEnvironment(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? "" : value;
}

bool startsWith(const std::string& text, const std::string& prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

int usage(const std::string& problem) {
  std::cerr << "standin-signer: " << problem << "\n"
            << "usage: standin-signer --cert FILE --key FILE [--port N] [--port-file FILE] "
               "[--log FILE] [--lifeline PORT] [--pings sequential|async|drop] [--greeting TEXT] "
               "[--close-at-open] [--workers] [--echo KEY] [--signing-dir DIR]\n";
  return 2;
}

bool validPort(const std::string& text) {
  if (text.empty() || text.size() > 5) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return std::stoul(text) <= 65535;
}

/// Writes the port to `path` through a temporary file, so readers never see a partial one.
bool writePortFile(const std::string& path, unsigned short port) {
  std::string temporary = path + ".tmp";
  {
    std::ofstream out(temporary, std::ios::trunc);
    out << port << "\n";
    if (!out.flush()) return false;
  }
  std::error_code ec;
  std::filesystem::rename(temporary, path, ec);
  return !ec;
}

}  // namespace

int main(int argc, char** argv) {
  signal(SIGPIPE, SIG_IGN);
  Options options;
  options.cert = fromEnvironment("STANDIN_CERT");
  options.key = fromEnvironment("STANDIN_KEY");
  options.log = fromEnvironment("STANDIN_LOG");
  options.portFile = fromEnvironment("STANDIN_PORT_FILE");

  std::vector<std::string> args(argv + 1, argv + argc);
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    auto value = [&](std::string& into) {
      if (i + 1 >= args.size()) return false;
      into = args[++i];
      return true;
    };
    bool ok = true;
    std::string ignored;
    if (arg == "--cert") {
      ok = value(options.cert);
    } else if (arg == "--key") {
      ok = value(options.key);
    } else if (arg == "--port") {
      ok = value(options.port);
    } else if (arg == "--port-file") {
      ok = value(options.portFile);
    } else if (arg == "--log") {
      ok = value(options.log);
    } else if (arg == "--lifeline") {
      ok = value(options.lifeline);
    } else if (arg == "--pings") {
      ok = value(options.pings);
    } else if (arg == "--greeting") {
      ok = value(options.behaviour.greeting);
    } else if (arg == "--signing-dir") {
      ok = value(options.signingDir);
    } else if (arg == "--close-at-open") {
      options.behaviour.closeAtOpen = true;
    } else if (arg == "--workers") {
      options.behaviour.workers = true;
    } else if (arg == "--echo") {
      ok = value(options.behaviour.echo);
    } else if (startsWith(arg, "-Dws=")) {
      options.port = arg.substr(5);
    } else if (arg == "-test-config") {
      ok = value(ignored);
      if (ok) std::cout << "test-config: " << ignored << std::endl;
    } else if (arg == "-jar") {
      ok = value(ignored);
    } else if (arg == "-bg" || startsWith(arg, "-D") || startsWith(arg, "-X") ||
               startsWith(arg, "--add-")) {
      // The signer's own options: nothing to do.
    } else {
      return usage("unknown argument \"" + arg + "\"");
    }
    if (!ok) return usage("missing value after \"" + arg + "\"");
  }
  if (options.cert.empty() || options.key.empty()) return usage("no certificate or key given");
  if (!options.lifeline.empty()) {
    if (!validPort(options.lifeline)) return usage("invalid lifeline port \"" + options.lifeline + "\"");
    holdLifeline(options.lifeline);
  }
  if (!validPort(options.port)) return usage("invalid port \"" + options.port + "\"");
  standin::PingMode& pings = options.behaviour.pings;
  if (options.pings == "async") {
    pings = standin::PingMode::kAsync;
  } else if (options.pings == "drop") {
    pings = standin::PingMode::kDrop;
  } else if (options.pings != "sequential") {
    return usage("invalid ping mode \"" + options.pings + "\"");
  }

  if (!options.signingDir.empty()) {
    common::Status loaded = standin::signForRealWith(options.signingDir);
    if (!loaded.ok()) {
      std::cerr << "standin-signer: --signing-dir " << options.signingDir << ": " << loaded.message() << "\n";
      return 1;
    }
  }

  boost::system::error_code ec;
  ssl::context tls(ssl::context::tls_server);
  tls.use_certificate_chain_file(options.cert, ec);
  if (!ec) tls.use_private_key_file(options.key, ssl::context::pem, ec);
  if (ec) {
    std::cerr << "standin-signer: loading " << options.cert << " and " << options.key << ": "
              << ec.message() << "\n";
    return 1;
  }

  standin::EventLog log;
  if (!options.log.empty() && !log.open(options.log)) {
    std::cerr << "standin-signer: cannot write " << options.log << "\n";
    return 1;
  }

  net::io_context ioc;
  tcp::acceptor acceptor(ioc);
  tcp::endpoint endpoint(net::ip::make_address_v4("127.0.0.1"),
                         static_cast<unsigned short>(std::stoul(options.port)));
  acceptor.open(endpoint.protocol(), ec);
  if (!ec) acceptor.set_option(net::socket_base::reuse_address(true), ec);
  if (!ec) acceptor.bind(endpoint, ec);
  if (!ec) acceptor.listen(net::socket_base::max_listen_connections, ec);
  if (ec) {
    std::cerr << "standin-signer: listening on 127.0.0.1:" << options.port << ": " << ec.message()
              << "\n";
    return 1;
  }
  unsigned short port = acceptor.local_endpoint().port();
  if (!options.portFile.empty() && !writePortFile(options.portFile, port)) {
    std::cerr << "standin-signer: cannot write " << options.portFile << "\n";
    return 1;
  }
  std::cerr << "standin-signer: listening on 127.0.0.1:" << port << std::endl;

  for (;;) {
    tcp::socket socket(ioc);
    acceptor.accept(socket, ec);
    if (ec) continue;
    std::thread([socket = std::move(socket), &tls, &log, &behaviour = options.behaviour]() mutable {
      standin::serveConnection(std::move(socket), tls, log, behaviour);
    }).detach();
  }
}
