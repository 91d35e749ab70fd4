// The detailed-log rendering of values: map[k:v], [a b], strings raw.
#include <string>
#include <string_view>

#include "json/value_walk.h"
#include "json/writer.h"

namespace json {

namespace {

/// Counts the bytes of what it is given instead of keeping them.
class ByteCount {
 public:
  // Offers the same append and push_back calls that the emitter makes on a string, so one template
  // serves both for writing and for measuring.
  void append(std::string_view text) { size_ += text.size(); }
  void push_back(char) { ++size_; }
  std::size_t size() const { return size_; }

 private:
  std::size_t size_ = 0;
};

/// A double's rendering, appended to a string, counted or gathered.
void appendNumber(std::string& out, double value) { appendRenderedNumber(out, value); }
// Chosen for outputs other than std::string, for which the plain overload above is the better
// match. The number is formatted into a temporary string first, because appendRenderedNumber is
// given a string to append to.
template <typename Out>
void appendNumber(Out& out, double value) {
  std::string text;
  appendRenderedNumber(text, value);
  out.append(text);
}

// Turns the callbacks of ValueWalk into text. Out needs append(std::string_view) and
// push_back(char); the emitter keeps only a reference, so the output must outlive it.
template <typename Out>
class RenderingEmitter {
 public:
  explicit RenderingEmitter(Out& out) : out_(out) {}

  void scalar(const Value& value) {
    switch (value.kind()) {
      case Value::Kind::kNull: out_.append(std::string_view("<nil>")); break;
      case Value::Kind::kBool: out_.append(std::string_view(value.asBool() ? "true" : "false")); break;
      case Value::Kind::kDouble: appendNumber(out_, value.asDouble()); break;
      case Value::Kind::kNumberText: out_.append(std::string_view(value.asNumberText().text)); break;
      case Value::Kind::kString: out_.append(std::string_view(value.asString())); break;
      case Value::Kind::kArray:
      case Value::Kind::kObject: break;  // the walk opens these itself
    }
  }
  void openObject(bool) { out_.append(std::string_view("map[")); }
  void closeObject(bool, std::size_t) { out_.push_back(']'); }
  void openArray(bool) { out_.push_back('['); }
  void closeArray(bool, std::size_t) { out_.push_back(']'); }
  // Writes the separator before each member but the first, so no trailing space has to be removed:
  // `map[a:true b:false]`.
  void member(const std::string& key, bool first, std::size_t) {
    if (!first) out_.push_back(' ');
    out_.append(std::string_view(key));
    out_.push_back(':');
  }
  void element(bool first, std::size_t) {
    if (!first) out_.push_back(' ');
  }

 private:
  Out& out_;
};

template <typename Out>
void render(Out& out, const Value& value) {
  RenderingEmitter<Out> emitter(out);
  detail::ValueWalk<RenderingEmitter<Out>>(emitter).walk(value);
}

template <typename Out>
void render(Out& out, const MaybeObject& object) {
  // An absent object renders as an empty map, unlike a null Value, which renders as <nil>.
  if (!object) {
    out.append(std::string_view("map[]"));
    return;
  }
  RenderingEmitter<Out> emitter(out);
  detail::ValueWalk<RenderingEmitter<Out>>(emitter).walk(*object);
}

}  // namespace

void appendRendering(std::string& out, const Value& value) { render(out, value); }

void appendRendering(std::string& out, const MaybeObject& object) { render(out, object); }

void appendRendering(common::LineParts& out, const MaybeObject& object) { render(out, object); }

// Runs the same render() as appendRendering, so the size cannot drift from the text: {"a":true}
// gives map[a:true], 11 bytes. The whole text is never built.
std::size_t renderingSize(const Value& value) {
  ByteCount count;
  render(count, value);
  return count.size();
}

std::size_t renderingSize(const MaybeObject& object) {
  ByteCount count;
  render(count, object);
  return count.size();
}

}  // namespace json
