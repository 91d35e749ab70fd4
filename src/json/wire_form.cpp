// The request wire form: compact JSON as sent to the signer.
#include <string>

#include "json/string_escape.h"
#include "json/value_walk.h"
#include "json/writer.h"

namespace json {

namespace {

// Receives the calls of ValueWalk and appends to the caller's string, which must outlive it. The
// empty flags and depths go unused because nothing is indented: an empty array is just [ followed
// by ].
class WireEmitter {
 public:
  explicit WireEmitter(std::string& out) : out_(out) {}

  void scalar(const Value& value) { detail::appendScalar(out_, value, detail::HtmlCharacters::kEscape); }
  void openObject(bool) { out_.push_back('{'); }
  void closeObject(bool, std::size_t) { out_.push_back('}'); }
  void openArray(bool) { out_.push_back('['); }
  void closeArray(bool, std::size_t) { out_.push_back(']'); }
  // Called before each member's value, so the comma leads every member but the first and none
  // trails: {"a":true,"b":[]}.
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
  // Tells an absent object from an empty one, which gives {}.
  if (!object) {
    out.append("null");
    return;
  }
  WireEmitter emitter(out);
  detail::ValueWalk<WireEmitter>(emitter).walk(*object);
}

}  // namespace json
