// The golden form: indented JSON, byte for byte as stored in golden files.
#include <string>

#include "json/string_escape.h"
#include "json/value_walk.h"
#include "json/writer.h"
#include "text/cut_text.h"
#include "text/utf8.h"

namespace json {

namespace {

/// Writes the golden form; with limits, the excerpt form (see writer.h).
class GoldenEmitter {
 public:
  explicit GoldenEmitter(std::string& out, ExcerptLimits limits = {})
      : out_(out), limits_(limits), start_(out.size()) {}

  void scalar(const Value& value) {
    if (full()) return;
    if (value.isString() && value.asString().size() > limits_.longestString) {
      const std::string& text = value.asString();
      detail::appendQuoted(out_, std::string_view(text).substr(0, text::prefixLength(text, limits_.longestString)),
                           detail::HtmlCharacters::kKeep);
      text::appendCutMark(out_, text.size());
      return;
    }
    detail::appendScalar(out_, value, detail::HtmlCharacters::kKeep);
  }
  void openObject(bool) { append('{'); }
  void closeObject(bool empty, std::size_t depth) { close('}', empty, depth); }
  void openArray(bool) { append('['); }
  void closeArray(bool empty, std::size_t depth) { close(']', empty, depth); }
  void member(const std::string& key, bool first, std::size_t depth) {
    if (full()) return;
    startLine(first, depth);
    detail::appendQuoted(out_, key, detail::HtmlCharacters::kKeep);
    out_.append(": ");
  }
  void element(bool first, std::size_t depth) {
    if (!full()) startLine(first, depth);
  }

  /// Cuts what went past the size limit; true when nothing was left out.
  bool finish() {
    if (out_.size() - start_ <= limits_.size) return true;
    const std::string_view written = std::string_view(out_).substr(start_);
    out_.resize(start_ + text::prefixLength(written, limits_.size));
    out_.append("\n\u2026 (cut here)");
    return false;
  }

 private:
  /// Past the size limit, nothing more is written.
  bool full() const { return out_.size() - start_ > limits_.size; }
  void append(char c) {
    if (!full()) out_.push_back(c);
  }

  /// Ends the previous member or element (with its comma) or the opening
  /// bracket's line, and indents the next one.
  void startLine(bool first, std::size_t depth) {
    out_.append(first ? "\n" : ",\n");
    out_.append(2 * depth, ' ');
  }
  void close(char bracket, bool empty, std::size_t depth) {
    if (full()) return;
    if (!empty) {
      out_.push_back('\n');
      out_.append(2 * depth, ' ');
    }
    out_.push_back(bracket);
  }

  std::string& out_;
  ExcerptLimits limits_;
  std::size_t start_;
};

}  // namespace

void appendGoldenForm(std::string& out, const MaybeObject& object) {
  if (!object) {
    out.append("null\n");
    return;
  }
  GoldenEmitter emitter(out);
  detail::ValueWalk<GoldenEmitter>(emitter).walk(*object);
  out.push_back('\n');
}

bool appendExcerptForm(std::string& out, const MaybeObject& object, ExcerptLimits limits) {
  if (!object) {
    out.append("null");
    return true;
  }
  GoldenEmitter emitter(out, limits);
  detail::ValueWalk<GoldenEmitter>(emitter).walk(*object);
  return emitter.finish();
}

}  // namespace json
