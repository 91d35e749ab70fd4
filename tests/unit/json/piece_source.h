// A ByteSource for the tests: hands out the given pieces one per call, then
// fails with a chosen error, and records what each call saw.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/result.h"
#include "json/reader.h"

namespace jsontest {

class PieceSource : public json::ByteSource {
 public:
  explicit PieceSource(std::vector<std::string> pieces,
                       common::Error end = {"no more messages", common::ErrorKind::kConnection})
      : pieces_(std::move(pieces)), end_(std::move(end)) {}

  common::Status readMore(std::string& out) override {
    bufferSizes.push_back(out.size());
    if (next_ == pieces_.size()) return end_;
    out += pieces_[next_++];
    return common::Status::Ok();
  }

  /// How many times the reader asked for more, the failing call included.
  std::size_t calls() const { return bufferSizes.size(); }
  /// How many pieces the reader took.
  std::size_t piecesTaken() const { return next_; }

  /// The size of the reader's buffer at each call.
  std::vector<std::size_t> bufferSizes;

 private:
  std::vector<std::string> pieces_;
  common::Error end_;
  std::size_t next_ = 0;
};

/// `text` cut into pieces of `size` bytes (the last one shorter).
inline std::vector<std::string> piecesOf(std::string_view text, std::size_t size) {
  std::vector<std::string> pieces;
  for (std::size_t i = 0; i < text.size(); i += size) pieces.emplace_back(text.substr(i, size));
  return pieces;
}

/// Reads a response from `text` delivered in one piece.
inline common::Result<json::MaybeObject> readResponseText(std::string_view text) {
  PieceSource source({std::string(text)});
  return json::readResponse(source);
}

}  // namespace jsontest
