// The part of SignerConnection that is the same on every platform: it turns
// exceptions into errors and forwards to SignerConnection::Impl. Each
// platform's connection file (signer_connection_posix.cpp,
// signer_connection_win32.cpp) defines Impl, then includes this file inside
// namespace connection, so that the code below sees Impl whole.

namespace {

/// Runs `body`, turning an exception (memory exhaustion, a failing constructor
/// deep in the platform's libraries) into an error of `kind` that names `what`.
template <typename Body>
auto guarded(const std::string& what, common::ErrorKind kind, Body&& body) -> decltype(body()) {
  try {
    return body();
  } catch (const std::exception& e) {
    return common::Error{what + ": " + e.what(), kind};
  }
}

/// The same for an operation on an open connection, which is then dropped.
/// Memory exhaustion keeps its own kind, so that callers can say so.
template <typename Body>
auto guardedIo(SignerConnection::Impl& impl, const std::string& operation, Body&& body)
    -> decltype(body()) {
  try {
    return body();
  } catch (const std::bad_alloc&) {
    impl.dropTransport();
    return common::Error{operation + " " + impl.url + ": out of memory",
                         common::ErrorKind::kOutOfMemory};
  } catch (const std::exception& e) {
    impl.dropTransport();
    return common::Error{operation + " " + impl.url + ": " + e.what(),
                         common::ErrorKind::kConnection};
  }
}

common::Result<std::unique_ptr<SignerConnection::Impl>> openImpl(const std::string& url,
                                                                 std::chrono::seconds limit) {
  auto address = parseAddress(url);
  if (!address.ok()) return address.error();
  return guarded("dial " + url, common::ErrorKind::kConnection,
                 [&]() -> common::Result<std::unique_ptr<SignerConnection::Impl>> {
                   auto impl = std::make_unique<SignerConnection::Impl>(url, address.value(), limit);
                   common::Status status = impl->connect(limit);
                   if (!status.ok()) return status.error();
                   return impl;
                 });
}

}  // namespace

common::Result<std::unique_ptr<SignerConnection>> SignerConnection::open(const std::string& url,
                                                                         std::chrono::seconds limit) {
  auto impl = openImpl(url, limit);
  if (!impl.ok()) return impl.error();
  return std::unique_ptr<SignerConnection>(new SignerConnection(std::move(impl).value()));
}

SignerConnection::SignerConnection(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

SignerConnection::~SignerConnection() { close(); }

const std::string& SignerConnection::url() const { return impl_->url; }

bool SignerConnection::lost() const { return impl_->lost; }

common::Status SignerConnection::reopen() {
  return guardedIo(*impl_, "dial", [&] {
    impl_->close();
    return impl_->connect(impl_->openLimit);
  });
}

common::Status SignerConnection::setWriteDeadline(Clock::time_point deadline) {
  if (impl_->lost) return impl_->lostError("set write deadline on");
  impl_->writeDeadline = deadline;
  return common::Status::Ok();
}

common::Status SignerConnection::sendText(std::string_view payload) {
  return guardedIo(*impl_, "write", [&] { return impl_->sendText(payload); });
}

common::Status SignerConnection::setReadDeadline(Clock::time_point deadline) {
  if (impl_->lost) return impl_->lostError("set read deadline on");
  impl_->readDeadline = deadline;
  return common::Status::Ok();
}

common::Status SignerConnection::readMessage(std::string& out) {
  return guardedIo(*impl_, "read", [&] { return impl_->readMessage(out); });
}

common::Result<bool> SignerConnection::takeWaitingMessage(std::string& out,
                                                         Clock::time_point finishBy) {
  return guardedIo(*impl_, "read", [&] { return impl_->takeWaitingMessage(out, finishBy); });
}

common::Result<bool> SignerConnection::takeSurplusMessage(std::string& out,
                                                         Clock::time_point finishBy) {
  // A message still on its way cannot be told from one sent later.
  return takeWaitingMessage(out, finishBy);
}

std::uint64_t SignerConnection::bytesReceived() const { return impl_->received; }

void SignerConnection::close() {
  try {
    impl_->close();
  } catch (const std::exception&) {
    impl_->lost = true;  // ignored, as every failure of close
  }
}

common::Status probe(const std::string& url, std::chrono::seconds limit) {
  auto impl = openImpl(url, limit);
  if (!impl.ok()) return impl.error();
  try {
    impl.value()->close();
  } catch (const std::exception&) {
    // The probe succeeded; its close is not looked at.
  }
  return common::Status::Ok();
}
