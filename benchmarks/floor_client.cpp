// The floor client: the least a client of the signer must do, against which
// scripts/bench measures the harness. It opens the connection as testar does
// (TLS verified against the system's trust store and SSL_CERT_FILE, the
// address's IP checked, origin "http://localhost/"), then for
// each request sends it as one text message and reads the whole reply message
// into a buffer, and does nothing else. Boost.Beast's synchronous API, one
// flat buffer reused for every reply.
//
//   floor-client render CATALOGUE REQUESTS   writes each entry's request in the
//                                            wire form testar sends, one a line
//                                            (entries whose request does not
//                                            read are left out, as testar
//                                            sends nothing for them)
//   floor-client run PORT REQUESTS           sends each line of REQUESTS to
//                                            wss://127.0.0.1:PORT/signer/
//   floor-client run-writes PORT REQUESTS    the same, plus the writes that the
//                                            job mandates and nothing else
//                                            (the write floor): each reply as
//                                            one line of responses.log, and
//                                            the base64 text of its
//                                            "signature", found by its key
//                                            alone, decoded into a file of
//                                            its own (N.sig), both in the
//                                            working directory
//
// "run" and "run-writes" end with one line on the error output:
// "floor-client: N requests, T reply bytes, largest L". Exit status 0, or 1
// with the reason on the error output.
#include <openssl/ssl.h>
#include <openssl/x509_vfy.h>

#include <algorithm>
#include <cstddef>
#include <exception>
#include <fstream>
#include <iostream>
#include <string>

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include "driver/catalogue.h"
#include "json/reader.h"
#include "json/writer.h"
#include "platform/files.h"
#include "text/base64.h"

namespace {

namespace net = boost::asio;
namespace ssl = net::ssl;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = net::ip::tcp;

int fail(const std::string& why) {
  std::cerr << "floor-client: " << why << "\n";
  return 1;
}

int render(const std::string& cataloguePath, const std::string& requestsPath) {
  common::Result<std::unique_ptr<driver::Catalogue>> loaded = driver::loadTestMessages(cataloguePath);
  if (!loaded.ok()) return fail(loaded.message());
  std::ofstream out(requestsPath, std::ios::binary | std::ios::trunc);
  std::string line;
  for (const driver::TestMessage& message : loaded.value()->messages) {
    common::Result<json::MaybeObject> request = json::readRequest(message.MessageContent);
    if (!request.ok()) continue;
    line.clear();
    json::appendWireForm(line, request.value());
    line += '\n';
    out.write(line.data(), static_cast<std::streamsize>(line.size()));
  }
  if (!out.flush()) return fail("cannot write " + requestsPath);
  return 0;
}

constexpr const char* kHost = "127.0.0.1";

/// The mandated writes for one reply: the reply as one line of `log`, and
/// the decoded "signature" (when the reply has one) as the file N.sig.
common::Status writeReply(platform::OutputFile& log, std::string_view reply, std::size_t n) {
  const std::string_view parts[] = {reply, "\n"};
  if (common::Status status = log.writeParts(parts); !status.ok()) return status;
  constexpr std::string_view kKey = "\"signature\":\"";
  const std::size_t key = reply.find(kKey);
  if (key == std::string_view::npos) return common::Status::Ok();
  const std::size_t begin = key + kKey.size();
  const std::size_t end = reply.find('"', begin);
  if (end == std::string_view::npos) return common::Status::Ok();
  common::Result<std::unique_ptr<platform::OutputFile>> file =
      platform::OutputFile::create(std::to_string(n) + ".sig", 0644);
  if (!file.ok()) return file.error();
  text::Base64Outcome decoded = text::decodeBase64To(reply.substr(begin, end - begin), *file.value());
  if (decoded.writeError) return *decoded.writeError;
  return common::Status::Ok();
}

int run(const std::string& port, const std::string& requestsPath, bool writes) {
  std::unique_ptr<platform::OutputFile> log;
  if (writes) {
    common::Result<std::unique_ptr<platform::OutputFile>> created =
        platform::OutputFile::create("responses.log", 0666);
    if (!created.ok()) return fail(created.message());
    log = std::move(created).value();
  }
  std::ifstream requests(requestsPath, std::ios::binary);
  if (!requests) return fail("cannot read " + requestsPath);

  net::io_context ioc;
  ssl::context tls(ssl::context::tls_client);
  tls.set_default_verify_paths();
  websocket::stream<ssl::stream<tcp::socket>> ws(ioc, tls);

  X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ws.next_layer().native_handle()), kHost);
  ws.next_layer().set_verify_mode(ssl::verify_peer);

  tcp::resolver resolver(ioc);
  net::connect(beast::get_lowest_layer(ws), resolver.resolve(kHost, port));
  ws.next_layer().handshake(ssl::stream_base::client);
  ws.set_option(websocket::stream_base::decorator([](websocket::request_type& request) {
    request.erase(http::field::user_agent);
    request.set(http::field::origin, "http://localhost/");
  }));
  ws.read_message_max(0);
  ws.auto_fragment(false);
  ws.text(true);
  ws.handshake(std::string(kHost) + ":" + port, "/signer/");

  std::size_t count = 0, total = 0, largest = 0;
  std::string request;
  beast::flat_buffer reply;
  while (std::getline(requests, request)) {
    ws.write(net::buffer(request));
    ws.read(reply);
    if (log) {
      const std::string_view text(static_cast<const char*>(reply.cdata().data()), reply.size());
      if (common::Status status = writeReply(*log, text, count + 1); !status.ok()) return fail(status.message());
    }
    ++count;
    total += reply.size();
    largest = std::max(largest, reply.size());
    reply.consume(reply.size());
  }
  boost::system::error_code ignored;
  ws.close(websocket::close_code::normal, ignored);
  std::cerr << "floor-client: " << count << " requests, " << total << " reply bytes, largest "
            << largest << "\n";
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc == 4 ? argv[1] : "";
  try {
    if (mode == "render") return render(argv[2], argv[3]);
    if (mode == "run") return run(argv[2], argv[3], false);
    if (mode == "run-writes") return run(argv[2], argv[3], true);
  } catch (const std::exception& e) {
    return fail(e.what());
  }
  std::cerr << "usage: floor-client render CATALOGUE REQUESTS\n"
               "       floor-client run PORT REQUESTS\n"
               "       floor-client run-writes PORT REQUESTS\n";
  return 2;
}
