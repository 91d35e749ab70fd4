/*
 * Runs chromium as a child process and exchanges NUL-terminated JSON messages with it over two
 * pipes. Opening forks the browser, finds its page target, attaches to it and polls the page until
 * it has loaded; the session id gained by attaching is what later evaluations are addressed to.
 * Commands go out one at a time, and each blocks until its own reply, an error or a deadline. The
 * object owns the child and the parent's two pipe ends, and its destructor gives up all three.
 */
#include "e2e/headless_browser.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <vector>

#include "json/reader.h"
#include "json/value.h"
#include "json/writer.h"
#include "support/child_signals_posix.h"

namespace e2e {
namespace {

/// A JSON string literal holding `text`.
std::string jsonLiteral(const std::string& text) {
  // Wrapping the text in an object lets the JSON writer do the escaping. For ab the wire form is
  // {"v":"ab"}, 10 characters: dropping the first 5 and the closing brace leaves the 4 of "ab",
  // quotes included.
  json::MaybeObject holder = json::Object{{"v", text}};
  std::string wire;
  json::appendWireForm(wire, holder);
  return wire.substr(5, wire.size() - 6);  // {"v":...}
}

// Null passes straight through, so lookups can be nested and only the last result needs a check.
// The pointer returned points into `value`, which has to outlive it.
const json::Value* member(const json::Value* value, const char* key) {
  if (value == nullptr || !value->isObject()) return nullptr;
  auto it = value->asObject().find(key);
  return it == value->asObject().end() ? nullptr : &it->second;
}

}  // namespace

std::string browserPath() { return "/usr/bin/chromium"; }

std::unique_ptr<HeadlessBrowser> HeadlessBrowser::open(const std::string& url,
                                                       const std::filesystem::path& profileDir, std::string& error) {
  int toBrowser[2];
  int fromBrowser[2];
  if (::pipe(toBrowser) != 0 || ::pipe(fromBrowser) != 0) {
    error = "pipe failed";
    return nullptr;
  }
  const std::vector<std::string> args = {browserPath(),
                                         "--headless",
                                         "--no-sandbox",  // the tests run as root
                                         "--disable-gpu",
                                         "--no-first-run",
                                         "--disable-extensions",
                                         "--remote-debugging-pipe",
                                         "--user-data-dir=" + profileDir.string(),
                                         "--window-size=1280,1000",
                                         url};
  const pid_t pid = ::fork();
  if (pid == 0) {
    // The protocol's pipe: commands on descriptor 3, replies on 4.
    ::dup2(toBrowser[0], 3);
    ::dup2(fromBrowser[1], 4);
    const int devNull = ::open("/dev/null", O_RDWR);
    ::dup2(devNull, 0);
    ::dup2(devNull, 1);
    ::dup2(devNull, 2);
    // This also closes the child's copies of the parent's pipe ends. If the browser kept the write
    // end of its own command pipe, it would never see end of file there.
    for (int fd = 5; fd < 1024; ++fd) ::close(fd);
    // Ignored and blocked signals carry over an exec, so this has to come before execv.
    testsupport::giveSignalsTheirDefaults();
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(toBrowser[0]);
  ::close(fromBrowser[1]);
  if (pid < 0) {
    error = "fork failed";
    return nullptr;
  }
  // From here on an early return runs the destructor, which closes the pipes and reaps the child.
  std::unique_ptr<HeadlessBrowser> browser(new HeadlessBrowser(pid, toBrowser[1], fromBrowser[0]));
  // The page of `url` is the first target; attach to it.
  const std::string targets = browser->call("Target.getTargets", "{}");
  common::Result<json::MaybeObject> parsed = json::readRequest(targets);
  std::string targetId;
  if (parsed.ok() && parsed.value()) {
    json::Value root(*parsed.value());
    const json::Value* infos = member(member(&root, "result"), "targetInfos");
    if (infos != nullptr && infos->isArray()) {
      for (const json::Value& info : infos->asArray()) {
        const json::Value* type = member(&info, "type");
        const json::Value* id = member(&info, "targetId");
        // There is no break, so the last page listed wins if there are several.
        if (type && type->isString() && type->asString() == "page" && id && id->isString()) targetId = id->asString();
      }
    }
  }
  // Also reached when `call` failed; its error text then ends up in the message.
  if (targetId.empty()) {
    error = "no page target: " + targets;
    return nullptr;
  }
  // With flatten, commands for the page travel on the same pipe and carry a top-level sessionId,
  // as `call` writes it.
  const std::string attached =
      browser->call("Target.attachToTarget", "{\"targetId\":" + jsonLiteral(targetId) + ",\"flatten\":true}");
  common::Result<json::MaybeObject> attachedParsed = json::readRequest(attached);
  if (attachedParsed.ok() && attachedParsed.value()) {
    json::Value root(*attachedParsed.value());
    const json::Value* session = member(member(&root, "result"), "sessionId");
    if (session && session->isString()) browser->session_ = session->asString();
  }
  if (browser->session_.empty()) {
    error = "cannot attach to the page: " + attached;
    return nullptr;
  }
  // The page target starts on about:blank, which is complete at once; a test
  // asks the page of `url` only once the navigation to it has loaded.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  std::string loaded;
  // The result is JSON text, so a boolean arrives as "true". An "error: ..." result counts as not
  // loaded yet and is retried.
  while ((loaded = browser->evaluate("location.href !== 'about:blank' && document.readyState === 'complete'")) !=
         "true") {
    if (std::chrono::steady_clock::now() >= deadline) {
      error = "the page did not load: " + loaded;
      return nullptr;
    }
    ::usleep(20 * 1000);
  }
  return browser;
}

HeadlessBrowser::~HeadlessBrowser() {
  (void)call("Browser.close", "{}");
  ::close(to_);
  ::close(from_);
  // Up to 100 polls of 50 ms, about 5 seconds, for the browser to exit by itself before it is
  // killed. Either way waitpid collects it, so no zombie remains.
  for (int i = 0; i < 100; ++i) {
    if (::waitpid(pid_, nullptr, WNOHANG) == pid_) return;
    ::usleep(50 * 1000);
  }
  ::kill(pid_, SIGKILL);
  ::waitpid(pid_, nullptr, 0);
}

std::string HeadlessBrowser::call(const std::string& method, const std::string& params,
                                  const std::string& session) {
  const int id = nextId_++;
  // `params` is inserted as it stands and must already be valid JSON; the method and session are
  // quoted here.
  std::string message = "{\"id\":" + std::to_string(id) + ",\"method\":" + jsonLiteral(method) + ",\"params\":" + params;
  if (!session.empty()) message += ",\"sessionId\":" + jsonLiteral(session);
  message += "}";
  message.push_back('\0');
  // A write to a pipe may take only part of the message, so the rest is sent from where it
  // stopped.
  for (std::size_t sent = 0; sent < message.size();) {
    const ssize_t n = ::write(to_, message.data() + sent, message.size() - sent);
    if (n <= 0) return "error: the browser's pipe is closed";
    sent += static_cast<std::size_t>(n);
  }
  // The comma ends the number, so the marker for id 1 does not match a reply with id 12.
  const std::string marker = "{\"id\":" + std::to_string(id) + ",";
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  for (;;) {
    // One read may bring several messages or a fragment, so whole ones are taken from `pending_`
    // before more is read.
    const std::size_t end = pending_.find('\0');
    if (end != std::string::npos) {
      std::string reply = pending_.substr(0, end);
      pending_.erase(0, end + 1);
      if (reply.rfind(marker, 0) == 0) return reply;
      continue;  // an event, or the reply to another command
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return "error: no reply to " + method;
    pollfd wait{from_, POLLIN, 0};
    // A timeout or an interrupted poll goes round again, where the deadline check decides.
    if (::poll(&wait, 1, static_cast<int>(left.count())) <= 0) continue;
    char buffer[65536];
    const ssize_t n = ::read(from_, buffer, sizeof buffer);
    // Zero means end of file, which can be seen because `open` closed the parent's copy of the
    // write end.
    if (n <= 0) return "error: the browser ended";
    pending_.append(buffer, static_cast<std::size_t>(n));
  }
}

std::string HeadlessBrowser::evaluate(const std::string& expression) {
  // Promise.resolve treats plain values and promises alike. Undefined becomes null because
  // JSON.stringify(undefined) gives no string, which the check below would reject.
  const std::string wrapped =
      "Promise.resolve((" + expression + ")).then(value => JSON.stringify(value === undefined ? null : value))";
  const std::string reply = call("Runtime.evaluate",
                                 "{\"expression\":" + jsonLiteral(wrapped) + ",\"awaitPromise\":true,\"returnByValue\":true}",
                                 session_);
  common::Result<json::MaybeObject> parsed = json::readRequest(reply);
  if (!parsed.ok() || !parsed.value()) return "error: " + reply;
  json::Value root(*parsed.value());
  // The outer result is the protocol's reply, the inner one the evaluated object whose value is
  // the JSON text.
  const json::Value* result = member(member(&root, "result"), "result");
  const json::Value* value = member(result, "value");
  if (member(member(&root, "result"), "exceptionDetails") != nullptr || value == nullptr || !value->isString()) {
    return "error: " + reply;
  }
  return value->asString();
}

}  // namespace e2e
