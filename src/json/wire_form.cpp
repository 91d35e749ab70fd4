// The request wire form: compact JSON as sent to the signer.
#include <string>

#include "json/string_escape.h"
#include "json/value_walk.h"
#include "json/writer.h"

namespace json {

namespace {

class WireEmitter {
 public:
  explicit WireEmitter(std::string& out) : out_(out) {}

  void scalar(const Value& value) {
    switch (value.kind()) {
      case Value::Kind::kNull: out_.append("null"); break;
      case Value::Kind::kBool: out_.append(value.asBool() ? "true" : "false"); break;
      case Value::Kind::kDouble: appendWireNumber(out_, value.asDouble()); break;
      case Value::Kind::kNumberText: out_.append(value.asNumberText().text); break;
      case Value::Kind::kString: detail::appendQuoted(out_, value.asString(), detail::HtmlCharacters::kEscape); break;
      case Value::Kind::kArray:
      case Value::Kind::kObject: break;  // the walk opens these itself
    }
  }
  void openObject(bool) { out_.push_back('{'); }
  void closeObject(bool, std::size_t) { out_.push_back('}'); }
  void openArray(bool) { out_.push_back('['); }
  void closeArray(bool, std::size_t) { out_.push_back(']'); }
  void member(const std::string& key, bool first, std::size_t) {
    if (!first) out_.push_back(',');
    detail::appendQuoted(out_, key, detail::HtmlCharacters::kEscape);
    out_.push_back(':');
  }
  void element(bool first, std::size_t) {
    if (!first) out_.push_back(',');
  }

 private:
  std::string& out_;
};

}  // namespace

void appendWireForm(std::string& out, const MaybeObject& object) {
  if (!object) {
    out.append("null");
    return;
  }
  WireEmitter emitter(out);
  detail::ValueWalk<WireEmitter>(emitter).walk(*object);
}

}  // namespace json
