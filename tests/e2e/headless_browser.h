// A real browser for the tests: Debian's chromium, headless, driven over
// the DevTools protocol on a pipe (--remote-debugging-pipe), so that a test
// opens a page from disk, waits for it to load and asks what it rendered.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

namespace e2e {

class HeadlessBrowser {
 public:
  /// Starts the browser on `url` with a fresh profile in `profileDir` and
  /// returns once that page has loaded; null, with `error` set, when it
  /// cannot be started or the page does not load within 30 seconds.
  static std::unique_ptr<HeadlessBrowser> open(const std::string& url, const std::filesystem::path& profileDir,
                                               std::string& error);
  ~HeadlessBrowser();
  HeadlessBrowser(const HeadlessBrowser&) = delete;
  HeadlessBrowser& operator=(const HeadlessBrowser&) = delete;

  /// Evaluates the JavaScript `expression` in the page (a promise is waited
  /// for) and returns JSON.stringify of its value, or
  /// "error: ..." when the browser reports a failure or does not answer
  /// within 30 seconds.
  std::string evaluate(const std::string& expression);

 private:
  HeadlessBrowser(int pid, int toBrowser, int fromBrowser) : pid_(pid), to_(toBrowser), from_(fromBrowser) {}
  /// Sends one command and returns the text of its reply (events skipped).
  std::string call(const std::string& method, const std::string& params, const std::string& session = "");

  int pid_;
  int to_;
  int from_;
  int nextId_ = 1;
  std::string pending_;  // bytes read past the last message
  std::string session_;
};

/// The path of the headless browser ("/usr/bin/chromium").
std::string browserPath();

}  // namespace e2e
