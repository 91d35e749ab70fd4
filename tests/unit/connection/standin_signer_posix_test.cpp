// The stand-in signer makes the large replies that benchmarks ask for, and
// sends its frames as its scripts say; checked with OpenSSL from beneath the
// WebSocket layer, as the stand-in is built: on Linux only.
#include <openssl/evp.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "connection/signer_connection.h"
#include "connection_test_support.h"

namespace connection {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

/// Sends `request` on a new connection to `signer` and returns the reply.
std::string exchangeOnce(const testsupport::StandinSigner& signer, const std::string& request) {
  auto opened = SignerConnection::open(signer.url(), kTestLimit);
  EXPECT_TRUE(opened.ok()) << opened.message();
  if (!opened.ok()) return "";
  EXPECT_TRUE(opened.value()->sendText(request).ok());
  std::string reply;
  common::Status status = opened.value()->readMessage(reply);
  EXPECT_TRUE(status.ok()) << status.message();
  return reply;
}

/// The string value of `key` in a compact JSON object without escapes.
std::string member(const std::string& reply, const std::string& key) {
  std::string opening = "\"" + key + "\":\"";
  std::size_t begin = reply.find(opening);
  if (begin == std::string::npos) return "<missing>";
  begin += opening.size();
  return reply.substr(begin, reply.find('"', begin) - begin);
}

/// Decodes padded base64; "<invalid>" when it is not.
std::string decoded(const std::string& text) {
  if (text.size() % 4 != 0) return "<invalid>";
  std::string out(text.size() / 4 * 3, '\0');
  int size = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                             reinterpret_cast<const unsigned char*>(text.data()),
                             static_cast<int>(text.size()));
  if (size < 0) return "<invalid>";
  std::size_t pads = text.size() - std::min(text.find_last_not_of('=') + 1, text.size());
  out.resize(static_cast<std::size_t>(size) - pads);
  return out;
}

class StandinSignatureBytesTest : public ConnectionTest,
                                  public ::testing::WithParamInterface<std::size_t> {};

TEST_P(StandinSignatureBytesTest, SignatureDecodesToTheBytesAskedFor) {
  testsupport::StandinSigner signer;
  const std::size_t size = GetParam();
  const std::string request = R"({"command":"sign","type":"pdf","standin":{"signatureBytes":)" +
                              std::to_string(size) + "}}";
  const std::string reply = exchangeOnce(signer, request);
  EXPECT_THAT(reply, StartsWith(R"({"SignatureValue":")"));
  EXPECT_EQ(member(reply, "notAfterDateCertificate"), "2035-12-31T23:59:59Z");
  const std::string signature = decoded(member(reply, "signature"));
  EXPECT_EQ(signature.size(), size);
  EXPECT_EQ(signature.substr(0, 5), std::string("%PDF-").substr(0, size));
  // The kept reply goes out again unchanged.
  EXPECT_EQ(exchangeOnce(signer, request), reply);
}

// Sizes around the padding and across the pieces the stand-in encodes in.
INSTANTIATE_TEST_SUITE_P(Sizes, StandinSignatureBytesTest,
                         ::testing::Values(0, 1, 2, 3, 4, 196608, 196609, 1000001));

namespace net = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using RawStream = websocket::stream<net::ssl::stream<net::ip::tcp::socket>>;

/// One WebSocket frame as it came over the wire.
struct Frame {
  bool fin;
  int opcode;
  std::size_t size;
};

/// Reads the frames of one message from beneath the WebSocket layer, up to the
/// one with FIN set. The stand-in's frames are not masked.
std::vector<Frame> readRawFrames(RawStream& ws, std::string& payload) {
  std::vector<Frame> frames;
  std::string in;
  std::size_t at = 0;
  auto need = [&](std::size_t n) {
    while (in.size() < at + n) {
      char chunk[64 * 1024];
      beast::error_code ec;
      std::size_t got = ws.next_layer().read_some(net::buffer(chunk), ec);
      if (ec) return false;
      in.append(chunk, got);
    }
    return true;
  };
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>(in[at + i]); };
  while (need(2)) {
    const bool fin = (byte(0) & 0x80) != 0;
    const int opcode = byte(0) & 0x0f;
    std::uint64_t size = byte(1) & 0x7f;
    at += 2;
    const std::size_t extended = size == 126 ? 2 : size == 127 ? 8 : 0;
    if (!need(extended)) break;
    if (extended != 0) size = 0;
    for (std::size_t i = 0; i < extended; ++i) size = size << 8 | byte(i);
    at += extended;
    if (!need(size)) break;
    payload.append(in, at, size);
    at += size;
    frames.push_back({fin, opcode, static_cast<std::size_t>(size)});
    if (fin) return frames;
  }
  ADD_FAILURE() << "the connection ended inside a message";
  return frames;
}

struct FrameCase {
  const char* name;
  const char* script;    // the members of the request's "standin" object
  const char* expected;  // the reply, or nullptr for a generated one
  std::size_t frameBytes;
};

class StandinFrameBytesTest : public ConnectionTest,
                              public ::testing::WithParamInterface<FrameCase> {};

TEST_P(StandinFrameBytesTest, SplitsTheMessageIntoFramesOfThatSize) {
  testsupport::StandinSigner signer;
  net::io_context ioc;
  net::ssl::context tls(net::ssl::context::tls_client);
  RawStream ws(ioc, tls);
  net::ip::tcp::resolver resolver(ioc);
  beast::error_code ec;
  net::connect(beast::get_lowest_layer(ws), resolver.resolve("127.0.0.1", std::to_string(signer.port())), ec);
  ASSERT_FALSE(ec) << ec.message();
  ws.next_layer().handshake(net::ssl::stream_base::client, ec);
  ASSERT_FALSE(ec) << ec.message();
  ws.set_option(websocket::stream_base::decorator(
      [](websocket::request_type& request) { request.set("Origin", "http://localhost/"); }));
  ws.handshake("127.0.0.1", "/signer/", ec);
  ASSERT_FALSE(ec) << ec.message();
  ws.write(net::buffer(std::string(R"({"command":"sign","type":"pdf","standin":{)") +
                       GetParam().script + "}}"),
           ec);
  ASSERT_FALSE(ec) << ec.message();

  std::string payload;
  const std::vector<Frame> frames = readRawFrames(ws, payload);
  if (GetParam().expected != nullptr) {
    EXPECT_EQ(payload, GetParam().expected);
  }
  const std::size_t k = GetParam().frameBytes;
  const std::size_t size = payload.size();
  ASSERT_EQ(frames.size(), size == 0 ? 1 : (size + k - 1) / k);
  for (std::size_t i = 0; i < frames.size(); ++i) {
    const bool last = i + 1 == frames.size();
    EXPECT_EQ(frames[i].fin, last) << "frame " << i;
    EXPECT_EQ(frames[i].opcode, i == 0 ? 1 : 0) << "frame " << i;  // text, then continuations
    EXPECT_EQ(frames[i].size, last ? size - i * k : k) << "frame " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Frames, StandinFrameBytesTest,
    ::testing::Values(
        FrameCase{"ShortLastFrame", R"("reply":"abcdefghij","frameBytes":4)", "abcdefghij", 4},
        FrameCase{"ExactMultiple", R"("reply":"abcdefgh","frameBytes":4)", "abcdefgh", 4},
        FrameCase{"LargerThanTheMessage", R"("reply":"abc","frameBytes":65536)", "abc", 65536},
        FrameCase{"WinsOverFragments", R"("reply":"abcdefgh","frameBytes":2,"fragments":3)",
                  "abcdefgh", 2},
        FrameCase{"LargeSignature", R"("signatureBytes":524288,"frameBytes":65536)", nullptr,
                  65536}),
    [](const ::testing::TestParamInfo<FrameCase>& info) { return info.param.name; });

}  // namespace
}  // namespace connection
