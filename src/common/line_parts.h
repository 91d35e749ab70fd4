// A line gathered from pieces: small pieces are copied together, large ones
// (a signature of tens of megabytes inside a response) are only referred to,
// so that the line can be written with one gathering write and no copy of
// them. Referred pieces must outlive the line; a temporary string is always
// copied, since it would not.
#pragma once

#include <concepts>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace common {

class LineParts {
 public:
  /// Pieces at least this long are referred to, not copied.
  static constexpr std::size_t kLargePiece = 64 * 1024;
  /// At most this many pieces are referred to; later large ones are copied.
  static constexpr std::size_t kMostReferred = 64;

  void append(std::string_view text) {
    if (text.size() >= kLargePiece && referred_ < kMostReferred) {
      closeCopied();
      pieces_.push_back(Piece{true, 0, 0, text});
      ++referred_;
    } else {
      copied_.append(text);
    }
    size_ += text.size();
  }
  /// A temporary ends before the line is written: it is copied, however long.
  template <typename Text>
    requires std::same_as<Text, std::string>
  void append(Text&& text) {
    copied_.append(text);
    size_ += text.size();
  }
  void push_back(char c) {
    copied_.push_back(c);
    ++size_;
  }

  /// Bytes in the line so far.
  std::size_t size() const { return size_; }
  /// The last byte of the line; '\0' when it is empty.
  char back() const;

  /// The pieces in order, ready for one gathering write; valid until the
  /// next change.
  std::vector<std::string_view> pieces();

 private:
  struct Piece {
    bool referred;
    std::size_t offset;     // copied: where it starts in copied_
    std::size_t length;     // copied: how long it is
    std::string_view view;  // referred: the piece itself
  };
  /// Ends the run of copied bytes before a referred piece.
  void closeCopied() {
    if (copied_.size() > copiedEnd_) {
      pieces_.push_back(Piece{false, copiedEnd_, copied_.size() - copiedEnd_, {}});
      copiedEnd_ = copied_.size();
    }
  }

  std::string copied_;
  std::size_t copiedEnd_ = 0;  // copied_ bytes already in a piece
  std::vector<Piece> pieces_;
  std::size_t referred_ = 0;
  std::size_t size_ = 0;
};

inline char LineParts::back() const {
  if (copied_.size() > copiedEnd_ || pieces_.empty()) return copied_.empty() ? '\0' : copied_.back();
  const Piece& last = pieces_.back();
  if (last.referred) return last.view.back();
  return copied_[copiedEnd_ - 1];
}

inline std::vector<std::string_view> LineParts::pieces() {
  closeCopied();
  std::vector<std::string_view> views;
  views.reserve(pieces_.size());
  for (const Piece& piece : pieces_) {
    views.push_back(piece.referred ? piece.view : std::string_view(copied_.data() + piece.offset, piece.length));
  }
  return views;
}

}  // namespace common
