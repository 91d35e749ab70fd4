// The short form: compact JSON for one line of a message, cut to a few
// dozen bytes.
#include <string>
#include <string_view>

#include "json/string_escape.h"
#include "json/writer.h"
#include "text/utf8.h"

namespace json {
namespace {

/// Writes a value until it holds more than `limit` bytes, then stops: every
/// container opened writes a byte, so that the depth of the calls stays
/// within the limit, and a string is quoted only as far as the limit.
class ShortWriter {
 public:
  ShortWriter(std::string& out, std::size_t limit) : out_(out), start_(out.size()), limit_(limit) {}

  void write(const Value& value) {
    if (full()) return;
    if (value.isString()) {
      const std::string& text = value.asString();
      const std::size_t room = limit_ - written() + 1;  // one byte past the limit shows it was cut
      detail::appendQuoted(out_, std::string_view(text).substr(0, text::prefixLength(text, room)),
                           detail::HtmlCharacters::kKeep);
      return;
    }
    if (value.isArray()) {
      out_ += '[';
      bool first = true;
      for (const Value& element : value.asArray()) {
        if (full()) return;
        if (!first) out_ += ',';
        first = false;
        write(element);
      }
      out_ += ']';
      return;
    }
    if (value.isObject()) {
      out_ += '{';
      bool first = true;
      for (const auto& [key, member] : value.asObject()) {
        if (full()) return;
        if (!first) out_ += ',';
        first = false;
        detail::appendQuoted(out_, std::string_view(key).substr(0, text::prefixLength(key, limit_ + 1)),
                             detail::HtmlCharacters::kKeep);
        out_ += ':';
        write(member);
      }
      out_ += '}';
      return;
    }
    detail::appendScalar(out_, value, detail::HtmlCharacters::kKeep);
  }

  /// Cuts what went past the limit.
  void finish() {
    if (written() <= limit_) return;
    const std::string_view shown = std::string_view(out_).substr(start_);
    out_.resize(start_ + text::prefixLength(shown, limit_));
    out_ += "\u2026";
  }

 private:
  std::size_t written() const { return out_.size() - start_; }
  bool full() const { return written() > limit_; }

  std::string& out_;
  std::size_t start_;
  std::size_t limit_;
};

}  // namespace

void appendShortForm(std::string& out, const Value& value, std::size_t limit) {
  ShortWriter writer(out, limit);
  writer.write(value);
  writer.finish();
}

}  // namespace json
