// Pairing answers with requests by a value the signer echoes (-correlate):
// the key of a value, as requests and answers are compared, and the book of
// the keys the run's tests have sent, so that an answer that carries an
// earlier test's key is known for that test's.
#pragma once

#include <optional>
#include <string>
#include <unordered_map>

#include "config/response_paths.h"
#include "json/value.h"

namespace requests {

/// The key of the value at `path` in `object`, equal for values that the
/// signer would echo as the same: a text as it is, a number by its value
/// (1.50 and 1.5 alike, a request's double and an answer's text alike), a
/// boolean, null. None when the path reaches nothing, or an object or an
/// array.
std::optional<std::string> correlationKey(const json::MaybeObject& object, const config::ResponsePath& path);

/// The keys sent so far, each with the test that sent it last.
class CorrelationBook {
 public:
  /// `testId` sends `key`.
  void record(const std::string& key, std::string testId) { senders_[key] = std::move(testId); }
  /// The test that sent `key`; null when none did.
  const std::string* sender(const std::string& key) const {
    const auto found = senders_.find(key);
    return found == senders_.end() ? nullptr : &found->second;
  }

 private:
  std::unordered_map<std::string, std::string> senders_;
};

}  // namespace requests
