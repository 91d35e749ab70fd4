// The detailed-log rendering of values: map[k:v], [a b], strings raw.
#include <string>

#include "json/value_walk.h"
#include "json/writer.h"

namespace json {

namespace {

class RenderingEmitter {
 public:
  explicit RenderingEmitter(std::string& out) : out_(out) {}

  void scalar(const Value& value) {
    switch (value.kind()) {
      case Value::Kind::kNull: out_.append("<nil>"); break;
      case Value::Kind::kBool: out_.append(value.asBool() ? "true" : "false"); break;
      case Value::Kind::kDouble: appendRenderedNumber(out_, value.asDouble()); break;
      case Value::Kind::kNumberText: out_.append(value.asNumberText().text); break;
      case Value::Kind::kString: out_.append(value.asString()); break;
      case Value::Kind::kArray:
      case Value::Kind::kObject: break;  // the walk opens these itself
    }
  }
  void openObject(bool) { out_.append("map["); }
  void closeObject(bool, std::size_t) { out_.push_back(']'); }
  void openArray(bool) { out_.push_back('['); }
  void closeArray(bool, std::size_t) { out_.push_back(']'); }
  void member(const std::string& key, bool first, std::size_t) {
    if (!first) out_.push_back(' ');
    out_.append(key);
    out_.push_back(':');
  }
  void element(bool first, std::size_t) {
    if (!first) out_.push_back(' ');
  }

 private:
  std::string& out_;
};

}  // namespace

void appendRendering(std::string& out, const Value& value) {
  RenderingEmitter emitter(out);
  detail::ValueWalk<RenderingEmitter>(emitter).walk(value);
}

void appendRendering(std::string& out, const MaybeObject& object) {
  if (!object) {
    out.append("map[]");
    return;
  }
  RenderingEmitter emitter(out);
  detail::ValueWalk<RenderingEmitter>(emitter).walk(*object);
}

}  // namespace json
