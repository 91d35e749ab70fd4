#include "json/input.h"

namespace json::detail {

namespace {

// A consumed prefix at least this long, and at least half the buffer, is
// dropped before the next piece is appended: the move then costs no more than
// the bytes already read, and a long stream of pieces does not pile up.
constexpr std::size_t kDropThreshold = 64 * 1024;

}  // namespace

Input::Input(std::string_view document) : data_(document.data()), size_(document.size()) {}

Input::Input(ByteSource& source) : source_(&source) {}

bool Input::more() {
  if (source_ == nullptr || failure_) return false;
  if (pos == buffer_.size()) {
    // Everything is consumed: the source appends straight into the empty
    // buffer, so a response in one piece is never copied here.
    dropped_ += pos;
    buffer_.clear();
    pos = 0;
  } else if (pos >= kDropThreshold && pos >= buffer_.size() / 2) {
    dropped_ += pos;
    buffer_.erase(0, pos);
    pos = 0;
  }
  const std::size_t before = buffer_.size();
  while (buffer_.size() == before) {  // an empty piece brings nothing: ask again
    common::Status status = source_->readMore(buffer_);
    if (!status.ok()) {
      failure_ = status.error();
      data_ = buffer_.data();
      size_ = buffer_.size();
      return false;
    }
  }
  data_ = buffer_.data();
  size_ = buffer_.size();
  return true;
}

}  // namespace json::detail
