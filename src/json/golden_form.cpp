// The golden form: indented JSON, byte for byte as stored in golden files.
#include <string>

#include "json/string_escape.h"
#include "json/value_walk.h"
#include "json/writer.h"

namespace json {

namespace {

class GoldenEmitter {
 public:
  explicit GoldenEmitter(std::string& out) : out_(out) {}

  void scalar(const Value& value) { detail::appendScalar(out_, value, detail::HtmlCharacters::kKeep); }
  void openObject(bool) { out_.push_back('{'); }
  void closeObject(bool empty, std::size_t depth) { close('}', empty, depth); }
  void openArray(bool) { out_.push_back('['); }
  void closeArray(bool empty, std::size_t depth) { close(']', empty, depth); }
  void member(const std::string& key, bool first, std::size_t depth) {
    startLine(first, depth);
    detail::appendQuoted(out_, key, detail::HtmlCharacters::kKeep);
    out_.append(": ");
  }
  void element(bool first, std::size_t depth) { startLine(first, depth); }

 private:
  /// Ends the previous member or element (with its comma) or the opening
  /// bracket's line, and indents the next one.
  void startLine(bool first, std::size_t depth) {
    out_.append(first ? "\n" : ",\n");
    out_.append(2 * depth, ' ');
  }
  void close(char bracket, bool empty, std::size_t depth) {
    if (!empty) {
      out_.push_back('\n');
      out_.append(2 * depth, ' ');
    }
    out_.push_back(bracket);
  }

  std::string& out_;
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

}  // namespace json
