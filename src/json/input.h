// The bytes a tokenizer reads: either one complete document in memory, or a
// stream of pieces pulled from a ByteSource only when the tokenizer needs a
// byte it does not have yet.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "common/result.h"
#include "json/reader.h"

namespace json::detail {

class Input {
 public:
  /// A complete document; it must outlive the input.
  explicit Input(std::string_view document);
  /// A stream read from `source`; the source must outlive the input.
  explicit Input(ByteSource& source);

  Input(const Input&) = delete;
  Input& operator=(const Input&) = delete;

  /// The bytes at hand; valid until the next call of more().
  const char* data() const { return data_; }
  std::size_t size() const { return size_; }

  /// Index in data() of the next unread byte. The token being read starts
  /// here: more() keeps every byte from this index on.
  std::size_t pos = 0;

  /// Makes at least one more byte available after size(), possibly dropping
  /// the bytes before `pos` (which then becomes smaller). False at the end of
  /// a document, or when the source fails (failure() then tells why).
  bool more();

  /// The source's failure, once more() has met one.
  const std::optional<common::Error>& failure() const { return failure_; }

  /// Position of data()[index] counted from the first byte of the input.
  std::size_t offsetOf(std::size_t index) const { return dropped_ + index; }

 private:
  ByteSource* source_ = nullptr;
  std::string buffer_;  // stream mode: the bytes received and not dropped
  const char* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t dropped_ = 0;
  std::optional<common::Error> failure_;
};

}  // namespace json::detail
