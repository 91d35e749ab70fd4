// The texts of connection failures: what each kind of failure reads as, and
// which kind it is.
#include "connection/error_texts.h"

#include <optional>
#include <ostream>
#include <string>
#include <utility>

#include <boost/asio/error.hpp>
#include <boost/asio/ssl/error.hpp>
#include <boost/beast/core/error.hpp>
#include <boost/beast/websocket/error.hpp>
#include <gtest/gtest.h>

namespace connection {
namespace {

namespace net = boost::asio;
namespace websocket = boost::beast::websocket;
using boost::system::error_code;

// Only text for the messages: no test here connects to it.
constexpr const char* kUrl = "wss://127.0.0.1:65156/signer/";

/// An error category whose every code reads as the text it was made with.
class FixedTextCategory : public boost::system::error_category {
 public:
  // Takes the text by value and moves it in, so the category owns its copy. An error_code keeps
  // only a reference to its category, so the category must outlive every code made from it.
  explicit FixedTextCategory(std::string text) : text_(std::move(text)) {}
  const char* name() const noexcept override { return "fixed"; }
  std::string message(int) const override { return text_; }

 private:
  std::string text_;
};

// The second letter decides. "Connection refused" has a lower-case one, so its first letter is
// lowered; "TLS alert" has a capital there and stays. "A" has no second letter and stays too, and
// an empty text must come back empty.
TEST(DescribeTest, StartsInLowerCaseUnlessTheFirstWordIsAnAcronym) {
  const struct {
    const char* message;
    const char* described;
  } cases[] = {
      {"Connection refused", "connection refused"},
      {"End of file", "end of file"},
      {"TLS alert", "TLS alert"},
      {"already lower", "already lower"},
      {"A", "A"},
      {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    FixedTextCategory category(c.message);
    // The code's number plays no part, as message() ignores it; the category lives until the end
    // of this pass, past the comparison.
    EXPECT_EQ(describe(error_code(1, category)), c.described);
  }
}

// One failure as transferError() is given it, with the text and kind it must produce. The name
// also becomes the last part of the test's name, so it has to be unique and made of characters
// that GoogleTest accepts there.
struct TransferCase {
  const char* name;
  const char* operation;
  error_code ec;
  // Empty when no close frame came; the test then passes a null pointer.
  std::optional<websocket::close_reason> closedBy;
  std::string cause;  // after "OPERATION URL: "; empty: the ec's own text
  common::ErrorKind kind;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in its output
// instead of the object's raw bytes.
void PrintTo(const TransferCase& c, std::ostream* os) { *os << c.name; }

class TransferErrorTest : public ::testing::TestWithParam<TransferCase> {};

TEST_P(TransferErrorTest, NamesTheOperationAndTheAddressThenTheCause) {
  const TransferCase& c = GetParam();
  // The pointer refers to the close reason inside the test parameter, which outlives the call.
  common::Error error = transferError(c.operation, kUrl, c.ec, c.closedBy ? &*c.closedBy : nullptr);
  // An empty cause takes its expected text from describe(), so those cases rest on DescribeTest
  // for the wording itself.
  const std::string cause = c.cause.empty() ? describe(c.ec) : c.cause;
  EXPECT_EQ(error.message, std::string(c.operation) + " " + kUrl + ": " + cause);
  EXPECT_EQ(error.kind, c.kind);
}

// Builds the expected text from the code's own message, since the wording of system errors differs
// between platforms. For net::error::eof, "End of file" is lowered and gives "the signer dropped
// the connection (end of file)".
std::string dropped(const error_code& ec) { return "the signer dropped the connection (" + describe(ec) + ")"; }

// The cases fix an order of precedence: a close reason wins over the error code, even over a
// timeout, and turns the kind from kTimeout into kConnection. Without a close reason, a timeout
// names the deadline of the operation, read or write. Codes that mean the peer is gone share one
// wording, and the rest are named for the broken rule or keep their own text.
INSTANTIATE_TEST_SUITE_P(
    Causes, TransferErrorTest,
    ::testing::Values(
        TransferCase{"CloseWithoutReason", "read", websocket::error::closed,
                     websocket::close_reason(websocket::close_code::normal),
                     "the signer closed the connection (close code 1000)", common::ErrorKind::kConnection},
        TransferCase{"CloseWithReason", "read", websocket::error::closed,
                     websocket::close_reason(websocket::close_code::internal_error, "busy"),
                     "the signer closed the connection (close code 1011, reason \"busy\")",
                     common::ErrorKind::kConnection},
        // A close that came during a wait that then ran out is what the user needs to know.
        TransferCase{"CloseBeforeTheDeadline", "read", boost::beast::error::timeout,
                     websocket::close_reason(websocket::close_code::going_away),
                     "the signer closed the connection (close code 1001)", common::ErrorKind::kConnection},
        TransferCase{"ReadDeadline", "read", boost::beast::error::timeout, std::nullopt,
                     "i/o timeout: the read deadline passed", common::ErrorKind::kTimeout},
        TransferCase{"WriteDeadline", "write", boost::beast::error::timeout, std::nullopt,
                     "i/o timeout: the write deadline passed", common::ErrorKind::kTimeout},
        TransferCase{"EndOfStream", "read", net::error::eof, std::nullopt, dropped(net::error::eof),
                     common::ErrorKind::kConnection},
        TransferCase{"TruncatedTls", "read", net::ssl::error::stream_truncated, std::nullopt,
                     dropped(net::ssl::error::stream_truncated), common::ErrorKind::kConnection},
        TransferCase{"Reset", "write", net::error::connection_reset, std::nullopt,
                     dropped(net::error::connection_reset), common::ErrorKind::kConnection},
        TransferCase{"Aborted", "read", net::error::connection_aborted, std::nullopt,
                     dropped(net::error::connection_aborted), common::ErrorKind::kConnection},
        TransferCase{"BrokenPipe", "write", net::error::broken_pipe, std::nullopt,
                     dropped(net::error::broken_pipe), common::ErrorKind::kConnection},
        TransferCase{"NotConnected", "write", net::error::not_connected, std::nullopt,
                     dropped(net::error::not_connected), common::ErrorKind::kConnection},
        // A frame that broke the protocol is named for what the signer sent,
        // never by Beast's text for it.
        TransferCase{"CompressedFrameNotNegotiated", "read", websocket::error::bad_reserved_bits, std::nullopt,
                     "the signer sent a frame with reserved bits set, such as a compressed frame, which was not "
                     "negotiated",
                     common::ErrorKind::kConnection},
        TransferCase{"ReservedOpcode", "read", websocket::error::bad_opcode, std::nullopt,
                     "the signer sent a frame with a reserved opcode", common::ErrorKind::kConnection},
        TransferCase{"TextNotUtf8", "read", websocket::error::bad_frame_payload, std::nullopt,
                     "the signer sent a text message that is not valid UTF-8", common::ErrorKind::kConnection},
        TransferCase{"MaskedServerFrame", "dial", websocket::error::bad_masked_frame, std::nullopt,
                     "the signer sent a masked frame, which only a client may send", common::ErrorKind::kConnection},
        TransferCase{"CloseFrameReasonNotUtf8", "read", websocket::error::bad_close_payload, std::nullopt,
                     "the signer sent a close frame whose reason is not valid UTF-8", common::ErrorKind::kConnection},
        // Other WebSocket errors and every other cause read as their own text.
        TransferCase{"OtherWebSocketError", "read", websocket::error::message_too_big, std::nullopt, "",
                     common::ErrorKind::kConnection},
        TransferCase{"OtherCause", "write", net::error::host_unreachable, std::nullopt, "",
                     common::ErrorKind::kConnection}),
    [](const ::testing::TestParamInfo<TransferCase>& info) { return info.param.name; });

// There is no error code behind this failure, so the cause is a fixed text. The operation brings
// its own preposition, "set read deadline on", because the address follows it directly.
TEST(ClosedConnectionErrorTest, NamesTheOperationAndTheAddress) {
  common::Error error = closedConnectionError("set read deadline on", kUrl);
  EXPECT_EQ(error.message, std::string("set read deadline on ") + kUrl + ": the connection is closed");
  EXPECT_EQ(error.kind, common::ErrorKind::kConnection);
}

}  // namespace
}  // namespace connection
