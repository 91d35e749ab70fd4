// The signer connection on Windows: WinHTTP's WebSocket client in asynchronous
// mode. WinHTTP reports the end of each operation to a callback on one of its
// own threads; the caller starts an operation and waits for its report with
// the deadline that bounds it. At the deadline the handles are closed, which
// ends (cancels) what is under way, and the connection is lost.
//
// A receive is always started while the connection is open, for the first
// byte of the next message alone, so that a message shows as soon as it
// begins to arrive; the rest of a message is read only while a call of ours
// waits for it. WinHTTP answers pings and takes care of the framing.
#include "connection/signer_connection.h"

#include <windows.h>
#include <winhttp.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <new>
#include <optional>
#include <utility>

#include "connection/certificate_check_win32.h"
#include "json/utf8.h"
#include "platform/wide_text_win32.h"

namespace connection {
namespace {

constexpr wchar_t kOriginHeader[] = L"Origin: http://localhost/";
/// How long the close frame of close() may take to go out.
constexpr std::chrono::seconds kCloseBound{1};
/// How long the answer to a close frame of the signer may take to go out.
constexpr std::chrono::seconds kPeerCloseBound{1};
/// Bounds of the step by which a message's buffer grows: half the bytes
/// received so far, within these.
constexpr std::size_t kMinReadStep = 64 * 1024;
constexpr std::size_t kMaxReadStep = 16 * 1024 * 1024;

std::string seconds(std::chrono::seconds limit) { return std::to_string(limit.count()) + " s"; }

/// Windows' text for an error code, starting in lower case like the rest of our messages.
std::string describe(DWORD error) {
  std::string text = platform::systemErrorText(error);
  if (text.size() > 1 && std::isupper(static_cast<unsigned char>(text[0])) &&
      std::islower(static_cast<unsigned char>(text[1]))) {
    text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
  }
  return text;
}

/// True for the errors of a connection that ended without a closing handshake.
bool isDropped(DWORD error) {
  return error == ERROR_WINHTTP_CONNECTION_ERROR || error == ERROR_WINHTTP_INVALID_SERVER_RESPONSE ||
         error == ERROR_CONNECTION_ABORTED || error == ERROR_NETNAME_DELETED;
}

bool isText(WINHTTP_WEB_SOCKET_BUFFER_TYPE type) {
  return type == WINHTTP_WEB_SOCKET_UTF8_MESSAGE_BUFFER_TYPE || type == WINHTTP_WEB_SOCKET_UTF8_FRAGMENT_BUFFER_TYPE;
}

bool endsMessage(WINHTTP_WEB_SOCKET_BUFFER_TYPE type) {
  return type == WINHTTP_WEB_SOCKET_UTF8_MESSAGE_BUFFER_TYPE || type == WINHTTP_WEB_SOCKET_BINARY_MESSAGE_BUFFER_TYPE;
}

/// Whether `bytes` are well-formed UTF-8 from start to end.
bool isUtf8(std::string_view bytes) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  std::size_t left = bytes.size();
  while (left > 0) {
    if (*p < 0x80) {
      ++p;
      --left;
      continue;
    }
    const std::size_t length = json::detail::wellFormedLength(p, left);
    if (length == 0) return false;
    p += length;
    left -= length;
  }
  return true;
}

/// The end of one asynchronous operation, as WinHTTP reported it.
struct Completion {
  bool done = false;
  DWORD error = ERROR_SUCCESS;
  DWORD bytes = 0;
  WINHTTP_WEB_SOCKET_BUFFER_TYPE type = WINHTTP_WEB_SOCKET_BINARY_MESSAGE_BUFFER_TYPE;
};

/// How far the opening has come, for the message of a deadline that passes.
enum class OpeningStage { kTcp, kTls, kWebSocket };

}  // namespace

/// What WinHTTP's threads share with the caller for one connection: the
/// reports of the operations under way and the memory they read from and
/// write to. It is freed when its owner and every handle that names it as
/// context (reported by HANDLE_CLOSING) are done with it, so that an
/// operation that ends late never writes to freed memory.
struct Link {
  explicit Link(std::string host, HCERTSTORE extraRoots) : host(std::move(host)), extraRoots(extraRoots) {}
  ~Link() {
    if (extraRoots != nullptr) ::CertCloseStore(extraRoots, 0);
  }
  Link(const Link&) = delete;
  Link& operator=(const Link&) = delete;

  void retain() { references.fetch_add(1); }
  void release() {
    if (references.fetch_sub(1) == 1) delete this;
  }

  std::atomic<int> references{1};  // the owner's
  const std::string host;          // what the certificate must name
  const HCERTSTORE extraRoots;     // the certificates of SSL_CERT_FILE

  std::mutex mutex;
  std::condition_variable changed;
  // Everything below is guarded by `mutex`.
  OpeningStage stage = OpeningStage::kTcp;
  Completion requestSent, responseReceived, sent, received, shutDown;
  std::optional<std::string> certificateFailure;  // set by the check, which then closed the request handle
  bool requestHandleClosed = false;
  std::string sendBuffer;  // the message being sent: WinHTTP reads it until the send ends
  std::string payload;     // the message being received: its first `filled` bytes have arrived
  std::size_t filled = 0;
};

namespace {

/// Records `completion` and wakes the caller.
void report(Link& link, Completion Link::*which, DWORD error, DWORD bytes = 0,
            WINHTTP_WEB_SOCKET_BUFFER_TYPE type = WINHTTP_WEB_SOCKET_BINARY_MESSAGE_BUFFER_TYPE) {
  {
    std::lock_guard lock(link.mutex);
    link.*which = Completion{true, error, bytes, type};
  }
  link.changed.notify_all();
}

/// The certificate check, run by WinHTTP just before the upgrade request is
/// sent (the TLS handshake is over). A certificate that does not verify closes
/// the request handle there, so that the request is not sent.
void checkCertificate(Link& link, HINTERNET request) {
  {
    std::lock_guard lock(link.mutex);
    link.stage = OpeningStage::kWebSocket;
  }
  PCCERT_CONTEXT certificate = nullptr;
  DWORD size = sizeof certificate;
  std::optional<std::string> failure;
  if (!::WinHttpQueryOption(request, WINHTTP_OPTION_SERVER_CERT_CONTEXT, &certificate, &size) ||
      certificate == nullptr) {
    failure = "the signer's certificate cannot be read: " + describe(::GetLastError());
  } else {
    failure = verifyServerCertificate(certificate, link.host, link.extraRoots);
    ::CertFreeCertificateContext(certificate);
  }
  if (!failure) return;
  bool closeHere = false;
  {
    std::lock_guard lock(link.mutex);
    link.certificateFailure = std::move(failure);
    closeHere = !link.requestHandleClosed;
    link.requestHandleClosed = true;
  }
  if (closeHere) ::WinHttpCloseHandle(request);
}

void CALLBACK onStatus(HINTERNET handle, DWORD_PTR context, DWORD status, void* information, DWORD) {
  Link* link = reinterpret_cast<Link*>(context);
  if (link == nullptr) return;
  switch (status) {
    case WINHTTP_CALLBACK_STATUS_HANDLE_CLOSING:
      link->release();
      return;
    case WINHTTP_CALLBACK_STATUS_CONNECTED_TO_SERVER: {
      std::lock_guard lock(link->mutex);
      link->stage = std::max(link->stage, OpeningStage::kTls);
      return;
    }
    case WINHTTP_CALLBACK_STATUS_SENDING_REQUEST:
      checkCertificate(*link, handle);
      return;
    case WINHTTP_CALLBACK_STATUS_SENDREQUEST_COMPLETE:
      report(*link, &Link::requestSent, ERROR_SUCCESS);
      return;
    case WINHTTP_CALLBACK_STATUS_HEADERS_AVAILABLE:
      report(*link, &Link::responseReceived, ERROR_SUCCESS);
      return;
    case WINHTTP_CALLBACK_STATUS_WRITE_COMPLETE: {
      const auto* result = static_cast<const WINHTTP_WEB_SOCKET_STATUS*>(information);
      report(*link, &Link::sent, ERROR_SUCCESS, result->dwBytesTransferred);
      return;
    }
    case WINHTTP_CALLBACK_STATUS_READ_COMPLETE: {
      const auto* result = static_cast<const WINHTTP_WEB_SOCKET_STATUS*>(information);
      report(*link, &Link::received, ERROR_SUCCESS, result->dwBytesTransferred, result->eBufferType);
      return;
    }
    case WINHTTP_CALLBACK_STATUS_SHUTDOWN_COMPLETE:
    case WINHTTP_CALLBACK_STATUS_CLOSE_COMPLETE:
      report(*link, &Link::shutDown, ERROR_SUCCESS);
      return;
    case WINHTTP_CALLBACK_STATUS_REQUEST_ERROR: {
      // On the request handle a WINHTTP_ASYNC_RESULT; on the WebSocket handle
      // the same, followed by the operation that failed.
      const auto* result = static_cast<const WINHTTP_ASYNC_RESULT*>(information);
      const DWORD error = result->dwError;
      switch (result->dwResult) {
        case API_SEND_REQUEST:
          report(*link, &Link::requestSent, error);
          return;
        case API_RECEIVE_RESPONSE:
          report(*link, &Link::responseReceived, error);
          return;
        default:
          break;
      }
      const auto* socketResult = static_cast<const WINHTTP_WEB_SOCKET_ASYNC_RESULT*>(information);
      switch (socketResult->Operation) {
        case WINHTTP_WEB_SOCKET_SEND_OPERATION:
          report(*link, &Link::sent, error);
          return;
        case WINHTTP_WEB_SOCKET_RECEIVE_OPERATION:
          report(*link, &Link::received, error);
          return;
        default:
          report(*link, &Link::shutDown, error);
          return;
      }
    }
    default:
      return;
  }
}

}  // namespace

struct SignerConnection::Impl {
  Impl(std::string url, Address address, std::chrono::seconds openLimit)
      : url(std::move(url)), address(std::move(address)), openLimit(openLimit) {}
  ~Impl() { dropTransport(); }
  Impl(const Impl&) = delete;
  Impl& operator=(const Impl&) = delete;

  std::string url;
  Address address;
  std::chrono::seconds openLimit;  // for opening and every reopening
  std::uint64_t received = 0;      // payload bytes received, ever
  HINTERNET session = nullptr;
  HINTERNET connection = nullptr;
  HINTERNET request = nullptr;
  HINTERNET socket = nullptr;
  Link* link = nullptr;  // present while open (one reference is ours)
  bool lost = true;
  bool closeReceived = false;  // the signer's close frame ended the current read
  Clock::time_point writeDeadline = Clock::time_point::max();
  Clock::time_point readDeadline = Clock::time_point::max();

  /// Waits until `which` is reported or `deadline` passes; false at the deadline.
  bool wait(Completion Link::*which, Clock::time_point deadline) {
    std::unique_lock lock(link->mutex);
    return link->changed.wait_until(lock, deadline, [&] { return (link->*which).done; });
  }

  /// Starts an operation whose report goes to `which`: `start` returns the
  /// error of the call itself, which stands for a report when it failed.
  template <typename Start>
  void begin(Completion Link::*which, Start&& start) {
    {
      std::lock_guard lock(link->mutex);
      link->*which = Completion{};
    }
    const DWORD error = start();
    if (error != ERROR_SUCCESS && error != ERROR_IO_PENDING) report(*link, which, error);
  }

  // -------------------------------------------------------------------------
  // Opening

  /// Opens the session, TLS and WebSocket within `limit`. On failure nothing stays open.
  common::Status connect(std::chrono::seconds limit) {
    common::Status status = connectSteps(limit, deadlineAfter(limit));
    if (!status.ok()) {
      dropTransport();
      return status;
    }
    lost = false;
    closeReceived = false;
    writeDeadline = readDeadline = Clock::time_point::max();
    receiveNext();
    return common::Status::Ok();
  }

  common::Status connectSteps(std::chrono::seconds limit, Clock::time_point deadline) {
    auto fail = [&](const std::string& cause) {
      return common::Error{"dial " + url + ": " + cause, common::ErrorKind::kConnection};
    };
    auto failLast = [&](const std::string& what) { return fail(what + ": " + describe(::GetLastError())); };
    dropTransport();
    link = new Link(address.host, loadExtraRoots());

    session = ::WinHttpOpen(nullptr, WINHTTP_ACCESS_TYPE_NO_PROXY, WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS,
                            WINHTTP_FLAG_ASYNC);
    if (session == nullptr) return failLast("setting up WinHTTP");
    if (::WinHttpSetStatusCallback(session, onStatus, WINHTTP_CALLBACK_FLAG_ALL_NOTIFICATIONS, 0) ==
        WINHTTP_INVALID_STATUS_CALLBACK) {
      return failLast("setting up WinHTTP");
    }
    // Our deadlines bound every step; WinHTTP's own time-outs stay out of the way.
    ::WinHttpSetTimeouts(session, 0, 0, 0, 0);
    const std::wstring host = platform::widen(address.host.find(':') != std::string::npos
                                                  ? "[" + address.host + "]"
                                                  : address.host);
    connection = ::WinHttpConnect(session, host.c_str(), static_cast<INTERNET_PORT>(std::stoul(address.port)), 0);
    if (connection == nullptr) return failLast("setting up WinHTTP");
    request = ::WinHttpOpenRequest(connection, L"GET", platform::widen(address.path).c_str(), nullptr,
                                   WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES,
                                   WINHTTP_FLAG_SECURE | WINHTTP_FLAG_ESCAPE_DISABLE |
                                       WINHTTP_FLAG_ESCAPE_DISABLE_QUERY);
    if (request == nullptr) return failLast("setting up WinHTTP");
    // From here the request handle's reports reach the link, down to its HANDLE_CLOSING.
    DWORD_PTR context = reinterpret_cast<DWORD_PTR>(link);
    if (!::WinHttpSetOption(request, WINHTTP_OPTION_CONTEXT_VALUE, &context, sizeof context)) {
      return failLast("setting up WinHTTP");
    }
    link->retain();

    // The certificate is checked by checkCertificate, not by WinHTTP.
    DWORD security = SECURITY_FLAG_IGNORE_UNKNOWN_CA | SECURITY_FLAG_IGNORE_CERT_CN_INVALID |
                     SECURITY_FLAG_IGNORE_CERT_DATE_INVALID | SECURITY_FLAG_IGNORE_CERT_WRONG_USAGE;
    DWORD features = WINHTTP_DISABLE_REDIRECTS | WINHTTP_DISABLE_COOKIES | WINHTTP_DISABLE_AUTHENTICATION;
    if (!::WinHttpSetOption(request, WINHTTP_OPTION_UPGRADE_TO_WEB_SOCKET, nullptr, 0) ||
        !::WinHttpSetOption(request, WINHTTP_OPTION_SECURITY_FLAGS, &security, sizeof security) ||
        !::WinHttpSetOption(request, WINHTTP_OPTION_DISABLE_FEATURE, &features, sizeof features)) {
      return failLast("setting up WinHTTP");
    }

    // TCP, TLS (and the certificate check), then the upgrade request.
    begin(&Link::requestSent, [&]() -> DWORD {
      return ::WinHttpSendRequest(request, kOriginHeader, static_cast<DWORD>(-1L), WINHTTP_NO_REQUEST_DATA, 0, 0,
                                  context)
                 ? ERROR_SUCCESS
                 : ::GetLastError();
    });
    if (!wait(&Link::requestSent, deadline)) return fail(openingTimeout(limit));
    if (common::Status sent = openingStep(link->requestSent, fail); !sent.ok()) return sent;

    // The answer to the upgrade request.
    begin(&Link::responseReceived, [&]() -> DWORD {
      return ::WinHttpReceiveResponse(request, nullptr) ? ERROR_SUCCESS : ::GetLastError();
    });
    if (!wait(&Link::responseReceived, deadline)) return fail("no WebSocket handshake within " + seconds(limit));
    if (common::Status answered = openingStep(link->responseReceived, fail); !answered.ok()) return answered;
    DWORD statusCode = 0;
    DWORD size = sizeof statusCode;
    if (!::WinHttpQueryHeaders(request, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                               WINHTTP_HEADER_NAME_BY_INDEX, &statusCode, &size, WINHTTP_NO_HEADER_INDEX)) {
      return failLast("WebSocket handshake");
    }
    if (statusCode != HTTP_STATUS_SWITCH_PROTOCOLS) {
      std::string reason = statusText();
      return fail("WebSocket handshake rejected: HTTP " + std::to_string(statusCode) +
                  (reason.empty() ? "" : " " + reason));
    }
    link->retain();  // the WebSocket handle's
    socket = ::WinHttpWebSocketCompleteUpgrade(request, context);
    if (socket == nullptr) {
      link->release();
      return failLast("WebSocket handshake");
    }
    closeRequest();
    return common::Status::Ok();
  }

  /// The error of a finished opening step, if it failed.
  template <typename Fail>
  common::Status openingStep(const Completion& step, Fail& fail) {
    std::optional<std::string> certificate;
    {
      std::lock_guard lock(link->mutex);
      certificate = link->certificateFailure;
    }
    if (certificate) {
      common::Error untrusted = fail("TLS handshake: certificate verify failed: " + *certificate);
      untrusted.kind = common::ErrorKind::kUntrusted;
      return untrusted;
    }
    if (step.error == ERROR_SUCCESS) return common::Status::Ok();
    switch (step.error) {
      case ERROR_WINHTTP_NAME_NOT_RESOLVED:
        return fail("resolving " + address.host + ": " + describe(step.error));
      case ERROR_WINHTTP_SECURE_FAILURE:
      case ERROR_WINHTTP_SECURE_CHANNEL_ERROR:
      case ERROR_WINHTTP_SECURE_INVALID_CERT:
      case ERROR_WINHTTP_SECURE_CERT_DATE_INVALID:
      case ERROR_WINHTTP_SECURE_CERT_CN_INVALID:
      case ERROR_WINHTTP_SECURE_INVALID_CA:
        return fail("TLS handshake: " + describe(step.error));
      case ERROR_WINHTTP_CANNOT_CONNECT: {
        // WinHTTP tells no refusal apart from other failures to connect.
        common::Error refused = fail(describe(step.error));
        refused.kind = common::ErrorKind::kRefused;
        return refused;
      }
      default: {
        std::lock_guard lock(link->mutex);
        if (link->stage == OpeningStage::kWebSocket) return fail("WebSocket handshake: " + describe(step.error));
        return fail(describe(step.error));
      }
    }
  }

  /// The cause of a deadline that passed before the upgrade request was sent.
  std::string openingTimeout(std::chrono::seconds limit) {
    std::lock_guard lock(link->mutex);
    switch (link->stage) {
      case OpeningStage::kTcp:
        return "no TCP connection within " + seconds(limit);
      case OpeningStage::kTls:
        return "no TLS handshake within " + seconds(limit);
      case OpeningStage::kWebSocket:
        break;
    }
    return "no WebSocket handshake within " + seconds(limit);
  }

  /// The reason phrase of the answer to the upgrade request.
  std::string statusText() {
    DWORD size = 0;
    ::WinHttpQueryHeaders(request, WINHTTP_QUERY_STATUS_TEXT, WINHTTP_HEADER_NAME_BY_INDEX, nullptr, &size,
                          WINHTTP_NO_HEADER_INDEX);
    if (size == 0) return "";
    std::wstring text(size / sizeof(wchar_t) + 1, L'\0');
    if (!::WinHttpQueryHeaders(request, WINHTTP_QUERY_STATUS_TEXT, WINHTTP_HEADER_NAME_BY_INDEX, text.data(), &size,
                               WINHTTP_NO_HEADER_INDEX)) {
      return "";
    }
    text.resize(size / sizeof(wchar_t));
    return platform::narrow(text);
  }

  /// Closes the request handle unless the certificate check already did.
  void closeRequest() {
    if (request == nullptr) return;
    bool closeHere = true;
    if (link != nullptr) {
      std::lock_guard lock(link->mutex);
      closeHere = !link->requestHandleClosed;
      link->requestHandleClosed = true;
    }
    if (closeHere) ::WinHttpCloseHandle(request);
    request = nullptr;
  }

  /// Closes every handle, which ends what is under way, and marks the
  /// connection lost. Operations still running report to the link, which
  /// outlives them.
  void dropTransport() {
    if (socket != nullptr) ::WinHttpCloseHandle(socket);
    socket = nullptr;
    closeRequest();
    if (connection != nullptr) ::WinHttpCloseHandle(connection);
    connection = nullptr;
    if (session != nullptr) ::WinHttpCloseHandle(session);
    session = nullptr;
    if (link != nullptr) link->release();
    link = nullptr;
    lost = true;
  }

  // -------------------------------------------------------------------------
  // Messages

  /// Starts the receive of more of the current message: of its first byte
  /// alone when nothing of it has arrived, else into the room left in the
  /// buffer, which grows by half what has arrived (within the read steps).
  void receiveNext() {
    void* into = nullptr;
    DWORD size = 0;
    {
      std::lock_guard lock(link->mutex);
      std::string& payload = link->payload;
      if (link->filled == payload.size()) {
        payload.resize(link->filled + std::clamp(link->filled / 2, kMinReadStep, kMaxReadStep));
      }
      into = payload.data() + link->filled;
      const std::size_t room = std::min<std::size_t>(payload.size() - link->filled, MAXDWORD);
      size = link->filled == 0 ? 1 : static_cast<DWORD>(room);
    }
    begin(&Link::received, [&] { return ::WinHttpWebSocketReceive(socket, into, size, nullptr, nullptr); });
  }

  /// Reads the current message to its end, by `deadline`. On success the
  /// link's payload holds it whole.
  common::Status finishMessage(Clock::time_point deadline) {
    for (;;) {
      if (!wait(&Link::received, deadline)) return timeout("read");
      Completion step;
      {
        std::lock_guard lock(link->mutex);
        step = link->received;
      }
      if (step.error != ERROR_SUCCESS) return failure("read", step.error);
      if (step.type == WINHTTP_WEB_SOCKET_CLOSE_BUFFER_TYPE) return peerClosed("read");
      bool whole = false;
      {
        std::lock_guard lock(link->mutex);
        link->filled += step.bytes;
        received += step.bytes;
        if (endsMessage(step.type)) {
          link->payload.resize(link->filled);
          whole = true;
        }
      }
      if (!whole) {
        receiveNext();
        continue;
      }
      // WinHTTP does not check text messages; the protocol wants them UTF-8.
      if (isText(step.type) && !isUtf8(link->payload)) return invalidText("read");
      return common::Status::Ok();
    }
  }

  /// Hands the message read to `out` (moved when `out` is empty) and starts
  /// the receive of the next one.
  void deliver(std::string& out) {
    {
      std::lock_guard lock(link->mutex);
      if (out.empty()) {
        out.swap(link->payload);
        link->payload.clear();
      } else {
        out.append(link->payload);
      }
      link->payload.shrink_to_fit();
      link->filled = 0;
    }
    receiveNext();
  }

  common::Status sendText(std::string_view payload) {
    if (lost || link == nullptr) return lostError("write");
    closeReceived = false;
    // A send that can complete at once would beat the deadline: check first.
    if (Clock::now() >= writeDeadline) return timeout("write");
    void* data = nullptr;
    {
      std::lock_guard lock(link->mutex);
      link->sendBuffer.assign(payload);
      data = link->sendBuffer.data();
    }
    const DWORD size = static_cast<DWORD>(payload.size());
    begin(&Link::sent, [&] {
      return ::WinHttpWebSocketSend(socket, WINHTTP_WEB_SOCKET_UTF8_MESSAGE_BUFFER_TYPE, data, size);
    });
    if (!wait(&Link::sent, writeDeadline)) return timeout("write");
    DWORD error = ERROR_SUCCESS;
    {
      std::lock_guard lock(link->mutex);
      error = link->sent.error;
      std::string().swap(link->sendBuffer);
    }
    if (error != ERROR_SUCCESS) return failure("write", error);
    return common::Status::Ok();
  }

  common::Status readMessage(std::string& out) {
    if (lost || link == nullptr) return lostError("read");
    closeReceived = false;
    common::Status status = finishMessage(readDeadline);
    if (!status.ok()) return status;
    deliver(out);
    return common::Status::Ok();
  }

  common::Result<bool> takeWaitingMessage(std::string& out, Clock::time_point finishBy) {
    if (lost || link == nullptr) return lostError("read");
    closeReceived = false;
    bool begun = false;
    {
      std::lock_guard lock(link->mutex);
      begun = link->received.done;
    }
    if (!begun) return false;
    common::Status status = finishMessage(finishBy);
    if (!status.ok()) return status.error();
    deliver(out);
    return true;
  }

  /// Sends a close frame with `code` and waits for it to go out, by `deadline`.
  void shutDown(USHORT code, Clock::time_point deadline) {
    begin(&Link::shutDown, [&] { return ::WinHttpWebSocketShutdown(socket, code, nullptr, 0); });
    (void)wait(&Link::shutDown, deadline);
  }

  /// Sends the close frame with status 1000 and drops the connection
  /// without waiting for the signer's reply.
  void close() {
    if (!lost && link != nullptr && socket != nullptr) {
      shutDown(WINHTTP_WEB_SOCKET_SUCCESS_CLOSE_STATUS, Clock::now() + kCloseBound);
    }
    dropTransport();
  }

  // -------------------------------------------------------------------------
  // Failures: each drops the connection.

  common::Error timeout(const std::string& operation) {
    dropTransport();
    return common::Error{operation + " " + url + ": i/o timeout: the " + operation + " deadline passed",
                         common::ErrorKind::kTimeout};
  }

  common::Error failure(const std::string& operation, DWORD error) {
    std::string cause = isDropped(error) ? "the signer dropped the connection (" + describe(error) + ")"
                                         : describe(error);
    dropTransport();
    return common::Error{operation + " " + url + ": " + cause, common::ErrorKind::kConnection};
  }

  /// The signer's close frame arrived: it is answered (briefly) and the
  /// connection dropped.
  common::Error peerClosed(const std::string& operation) {
    closeReceived = true;
    USHORT code = 0;
    char reason[WINHTTP_WEB_SOCKET_MAX_CLOSE_REASON_LENGTH];
    DWORD reasonLength = 0;
    if (::WinHttpWebSocketQueryCloseStatus(socket, &code, reason, sizeof reason, &reasonLength) != ERROR_SUCCESS) {
      code = WINHTTP_WEB_SOCKET_EMPTY_CLOSE_STATUS;
      reasonLength = 0;
    }
    shutDown(WINHTTP_WEB_SOCKET_SUCCESS_CLOSE_STATUS, Clock::now() + kPeerCloseBound);
    dropTransport();
    const std::string text(reason, reasonLength);
    return common::Error{operation + " " + url + ": the signer closed the connection (close code " +
                             std::to_string(code) + (text.empty() ? "" : ", reason \"" + text + "\"") + ")",
                         common::ErrorKind::kConnection};
  }

  /// A text message that is not UTF-8 fails the connection, with the close
  /// status the protocol gives that fault.
  common::Error invalidText(const std::string& operation) {
    shutDown(WINHTTP_WEB_SOCKET_INVALID_PAYLOAD_CLOSE_STATUS, Clock::now() + kCloseBound);
    dropTransport();
    return common::Error{operation + " " + url + ": text message is not valid UTF-8", common::ErrorKind::kConnection};
  }

  common::Error lostError(const std::string& operation) const {
    return common::Error{operation + " " + url + ": the connection is closed", common::ErrorKind::kConnection};
  }
};

#include "connection/signer_connection_shared.ipp"  // SignerConnection itself, over the Impl above

}  // namespace connection
