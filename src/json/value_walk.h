// Depth-first walk over a value for the writers, on an explicit stack so that
// the depth of a value never becomes the depth of the call stack. Members
// come in the map's order, which is ascending byte order of the keys.
#pragma once

#include <cstddef>
#include <vector>

#include "json/value.h"

namespace json::detail {

// An emitter provides:
//   void scalar(const Value& v);                      // null, bool, numbers, string
//   void openObject(bool empty);  void closeObject(bool empty, std::size_t depth);
//   void openArray(bool empty);   void closeArray(bool empty, std::size_t depth);
//   void member(const std::string& key, bool first, std::size_t depth);
//   void element(bool first, std::size_t depth);
// `depth` counts the containers enclosing a member or element (1 for the
// members of the top-level value) or, when closing, enclosing the container.

template <typename Emitter>
class ValueWalk {
 public:
  explicit ValueWalk(Emitter& emitter) : emitter_(emitter) {}

  void walk(const Value& root) {
    visit(root);
    drain();
  }

  void walk(const Object& root) {
    openObject(root);
    drain();
  }

 private:
  struct Frame {
    const Object* object = nullptr;  // exactly one of object and array is set
    Object::const_iterator member;
    const Array* array = nullptr;
    std::size_t index = 0;
  };

  void openObject(const Object& object) {
    emitter_.openObject(object.empty());
    if (object.empty()) {
      emitter_.closeObject(true, stack_.size());
    } else {
      stack_.push_back(Frame{&object, object.begin(), nullptr, 0});
    }
  }

  void openArray(const Array& array) {
    emitter_.openArray(array.empty());
    if (array.empty()) {
      emitter_.closeArray(true, stack_.size());
    } else {
      stack_.push_back(Frame{nullptr, {}, &array, 0});
    }
  }

  void visit(const Value& value) {
    if (value.isObject()) {
      openObject(value.asObject());
    } else if (value.isArray()) {
      openArray(value.asArray());
    } else {
      emitter_.scalar(value);
    }
  }

  void drain() {
    while (!stack_.empty()) {
      Frame& frame = stack_.back();
      const std::size_t depth = stack_.size();
      const Value* next = nullptr;
      if (frame.object != nullptr) {
        if (frame.member == frame.object->end()) {
          stack_.pop_back();
          emitter_.closeObject(false, depth - 1);
          continue;
        }
        emitter_.member(frame.member->first, frame.member == frame.object->begin(), depth);
        next = &frame.member->second;
        ++frame.member;
      } else {
        if (frame.index == frame.array->size()) {
          stack_.pop_back();
          emitter_.closeArray(false, depth - 1);
          continue;
        }
        emitter_.element(frame.index == 0, depth);
        next = &(*frame.array)[frame.index];
        ++frame.index;
      }
      visit(*next);  // may push a frame: `frame` is not used after this
    }
  }

  Emitter& emitter_;
  std::vector<Frame> stack_;
};

}  // namespace json::detail
