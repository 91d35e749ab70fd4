#include "worker_session.h"

#include <array>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include <boost/asio/post.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/write.hpp>

#include "answers.h"
#include "frames.h"

namespace standin {
namespace {

namespace net = boost::asio;
namespace ssl = net::ssl;
using tcp = net::ip::tcp;
using Tls = ssl::stream<tcp::socket>;

constexpr std::size_t kReadStep = 64 * 1024;
constexpr unsigned char kPing = 0x9;
constexpr unsigned char kPong = 0xA;
constexpr unsigned char kClose = 0x8;

/// One write of an answer, or what stands in for one.
struct Step {
  enum class Kind {
    kBytes,      ///< `head` then `body`, in one write.
    kCloseFrame, ///< The bytes of a close frame; nothing is written after it.
    kNagle,      ///< From now on, writes may be held back and joined (TCP_NODELAY off).
    kDrop,       ///< The TCP connection dropped without a close frame.
  };
  Kind kind = Kind::kBytes;
  std::string head;
  std::shared_ptr<const std::string> keep;  ///< Holds the bytes `body` views.
  std::string_view body;
};
using Steps = std::vector<Step>;

Step bytes(std::string head, std::shared_ptr<const std::string> keep = nullptr, std::string_view body = {}) {
  return Step{Step::Kind::kBytes, std::move(head), std::move(keep), body};
}

/// The steps of an answer, as sendAnswer (session.cpp) takes them: `first`,
/// then, `pauseMs` later, `then` (a delayed extra message).
struct Plan {
  Steps first;
  int pauseMs = 0;
  Steps then;
};

Plan planWrites(const Answer& answer) {
  const Script& script = answer.script;
  Plan plan;
  Steps& out = plan.first;
  if (script.nagle) out.push_back({Step::Kind::kNagle, "", nullptr, {}});
  if (script.raw) {
    out.push_back(bytes(*script.raw));
    if (!script.close && !script.drop) return plan;
  }
  if (script.close) {
    out.push_back({Step::Kind::kCloseFrame, frame(kClose, "\x03\xE8"), nullptr, {}});
    return plan;
  }
  if (script.drop) {
    out.push_back({Step::Kind::kDrop, "", nullptr, {}});
    return plan;
  }
  if (script.noReply) return plan;
  if (script.pingFirst) out.push_back(bytes(frame(kPing, script.pingPayload)));
  const unsigned char opcode = script.binary ? 0x2 : 0x1;
  if (script.extra && script.messages == 1 && script.fragments == 1 && script.frameBytes == 0 &&
      !script.extraApart && script.extraDelayMs == 0) {
    // The reply and the extra message in one write: they arrive together.
    out.push_back(bytes(frame(opcode, *answer.reply) + frame(opcode, *script.extra)));
    return plan;
  }
  for (std::string_view message : split(*answer.reply, script.messages)) {
    const std::vector<std::string_view> pieces = frames(message, script);
    for (std::size_t i = 0; i < pieces.size(); ++i) {
      out.push_back(bytes(frameHeader(i == 0 ? opcode : 0, pieces[i].size(), i + 1 == pieces.size()),
                          answer.reply, pieces[i]));
    }
  }
  if (!script.extra) return plan;
  plan.pauseMs = script.extraDelayMs;
  (plan.pauseMs > 0 ? plan.then : out).push_back(bytes(frame(opcode, *script.extra)));
  return plan;
}

/// What the workers of one connection share with it. A worker may outlive
/// its connection: once the connection has ended, its pauses end at once
/// and nothing it posts runs.
class WorkerDesk {
 public:
  explicit WorkerDesk(net::io_context& ioc) : ioc_(ioc) {}

  /// Waits `ms` milliseconds; false when the connection has ended by then.
  bool pause(int ms) {
    std::unique_lock<std::mutex> lock(mutex_);
    return !ended_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return over_; });
  }
  /// Runs `work` on the connection's thread, unless the connection has ended.
  template <typename Work>
  void post(Work work) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!over_) net::post(ioc_, std::move(work));
  }
  void end() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      over_ = true;
    }
    ended_.notify_all();
  }

 private:
  net::io_context& ioc_;
  std::mutex mutex_;
  std::condition_variable ended_;
  bool over_ = false;
};

class WorkerConnection {
 public:
  WorkerConnection(Tls& tls, net::io_context& ioc, EventLog& log, const ServerBehaviour& behaviour)
      : tls_(tls), ioc_(ioc), log_(log), behaviour_(behaviour), desk_(std::make_shared<WorkerDesk>(ioc)) {}
  ~WorkerConnection() { desk_->end(); }
  WorkerConnection(const WorkerConnection&) = delete;
  WorkerConnection& operator=(const WorkerConnection&) = delete;

  void run() {
    readMore();
    ioc_.restart();
    ioc_.run();
    desk_->end();
  }

 private:
  void readMore() {
    if (inbox_.size() - filled_ < kReadStep) inbox_.resize(filled_ + kReadStep);
    tls_.async_read_some(net::buffer(inbox_.data() + filled_, inbox_.size() - filled_),
                         [this](const boost::system::error_code& ec, std::size_t read) {
                           filled_ += read;
                           if (ec) {
                             finish(ec.message());
                             return;
                           }
                           takeFrames();
                           if (!over_) readMore();
                         });
  }

  void takeFrames() {
    std::size_t at = 0;
    ClientFrame frame;
    while (!over_) {
      const std::size_t taken = takeClientFrame(std::string_view(inbox_.data() + at, filled_ - at), frame);
      if (taken == 0) break;
      at += taken;
      onFrame(frame);
    }
    inbox_.erase(0, at);
    filled_ -= at;
  }

  void onFrame(ClientFrame& frame) {
    switch (frame.opcode) {
      case kPing:
        log_.write("ping: " + frame.payload);
        if (behaviour_.pings != PingMode::kDrop) enqueue({bytes(standin::frame(kPong, frame.payload))});
        return;
      case kPong:
        log_.write("pong: " + frame.payload);
        return;
      case kClose:
        if (closeSent_) {
          finish("");  // the client's answer to our close
          return;
        }
        if (frame.payload.size() >= 2) {
          log_.write("close: " + std::to_string(static_cast<unsigned char>(frame.payload[0]) << 8 |
                                                static_cast<unsigned char>(frame.payload[1])));
        } else {
          log_.write("ended: closed without a status");
        }
        closeAfterWrites_ = true;
        enqueue({{Step::Kind::kCloseFrame, standin::frame(kClose, frame.payload.substr(0, 2)), nullptr, {}}});
        return;
      default:
        if (frame.opcode != 0) binary_ = frame.opcode == 0x2;
        message_ += frame.payload;
        if (!frame.final) return;
        std::string request;
        request.swap(message_);
        if (!closeSent_) answer(std::move(request));
    }
  }

  /// Hands `request` to a worker of its own.
  void answer(std::string request) {
    if (log_.enabled()) log_.write((binary_ ? "request(binary): " : "request: ") + request);
    std::thread([desk = desk_, self = this, request = std::move(request), echo = behaviour_.echo] {
      const Answer answer = answerRequest(request, echo);
      if (!desk->pause(answer.script.delayMs)) return;
      Plan plan = planWrites(answer);
      desk->post([self, steps = std::move(plan.first)]() mutable { self->enqueue(std::move(steps)); });
      if (plan.then.empty() || !desk->pause(plan.pauseMs)) return;
      desk->post([self, steps = std::move(plan.then)]() mutable { self->enqueue(std::move(steps)); });
    }).detach();
  }

  void enqueue(Steps steps) {
    if (over_) return;
    for (Step& step : steps) queue_.push_back(std::move(step));
    writeNext();
  }

  void writeNext() {
    while (!writing_ && !over_ && !queue_.empty()) {
      Step step = std::move(queue_.front());
      queue_.pop_front();
      switch (step.kind) {
        case Step::Kind::kNagle: {
          boost::system::error_code ignored;
          tls_.next_layer().set_option(tcp::no_delay(false), ignored);
          continue;
        }
        case Step::Kind::kDrop:
          finish("");
          return;
        case Step::Kind::kCloseFrame:
        case Step::Kind::kBytes:
          if (closeSent_) continue;
          closeSent_ = step.kind == Step::Kind::kCloseFrame;
          break;
      }
      writing_ = true;
      current_ = std::move(step);
      const std::array<net::const_buffer, 2> buffers = {
          net::buffer(current_.head), net::buffer(current_.body.data(), current_.body.size())};
      net::async_write(tls_, buffers, [this](const boost::system::error_code& ec, std::size_t) {
        writing_ = false;
        current_ = Step{};
        if (ec) {
          finish(ec.message());
        } else if (closeAfterWrites_ && closeSent_) {
          finish("");  // our answer to the client's close is out
        } else {
          writeNext();
        }
      });
    }
  }

  /// Ends the connection, logging "ended: " + `cause` unless it is empty.
  void finish(const std::string& cause) {
    if (over_) return;
    over_ = true;
    if (!cause.empty()) log_.write("ended: " + cause);
    desk_->end();
    queue_.clear();
    boost::system::error_code ignored;
    tls_.next_layer().shutdown(tcp::socket::shutdown_both, ignored);
    tls_.next_layer().close(ignored);
  }

  Tls& tls_;
  net::io_context& ioc_;
  EventLog& log_;
  const ServerBehaviour& behaviour_;
  std::shared_ptr<WorkerDesk> desk_;
  std::string inbox_;  ///< Bytes read; the first `filled_` hold frames not yet taken.
  std::size_t filled_ = 0;
  std::string message_;  ///< The data message being received.
  bool binary_ = false;
  std::deque<Step> queue_;
  Step current_;  ///< The step being written.
  bool writing_ = false;
  bool closeSent_ = false;
  bool closeAfterWrites_ = false;  ///< The client closed: end once the close frame is out.
  bool over_ = false;
};

}  // namespace

void serveWithWorkers(Tls& tls, net::io_context& ioc, EventLog& log, const ServerBehaviour& behaviour) {
  WorkerConnection connection(tls, ioc, log, behaviour);
  connection.run();
}

}  // namespace standin
