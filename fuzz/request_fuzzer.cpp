// Request reading and the wire form. Whatever reads as a request has a wire
// form that is compact JSON with no raw <, >, &, control characters or
// U+2028/U+2029, reads back to the same value, and writes the same bytes
// again. Every number in it is written, in the wire form and in the log
// rendering, as a reference formatter says.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.h"
#include "json/reader.h"
#include "json/writer.h"
#include "number_reference.h"

namespace {

void checkNumber(double value) {
  std::string wire;
  json::appendWireNumber(wire, value);
  std::string rendered;
  json::appendRenderedNumber(rendered, value);
  if (value == 0) {
    const char* zero = std::signbit(value) ? "-0" : "0";
    fuzzing::checkSame(wire, zero, "the wire form of a zero");
    fuzzing::checkSame(rendered, zero, "the rendering of a zero");
    return;
  }
  if (std::string problem = fuzzing::checkNumberForm(wire, value, -6, 21, 1, 2); !problem.empty()) {
    fuzzing::fail(("a wire number is " + problem).c_str(), wire);
  }
  if (std::string problem = fuzzing::checkNumberForm(rendered, value, -4, 6, 2, 2); !problem.empty()) {
    fuzzing::fail(("a rendered number is " + problem).c_str(), rendered);
  }
}

/// Checks every number in `object`, on an explicit stack (any nesting depth).
void checkNumbers(const json::Object& object) {
  std::vector<const json::Value*> pending;
  for (const auto& member : object) pending.push_back(&member.second);
  while (!pending.empty()) {
    const json::Value* value = pending.back();
    pending.pop_back();
    if (value->isArray()) {
      for (const json::Value& element : value->asArray()) pending.push_back(&element);
    } else if (value->isObject()) {
      for (const auto& member : value->asObject()) pending.push_back(&member.second);
    } else if (value->kind() == json::Value::Kind::kDouble) {
      checkNumber(value->asDouble());
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  common::Result<json::MaybeObject> first = json::readRequest(text);
  if (!first.ok()) {
    fuzzing::check(!first.message().empty(), "a request failure without a message");
    return 0;
  }

  std::string wire;
  json::appendWireForm(wire, first.value());
  fuzzing::check(fuzzing::isValidUtf8(wire), "the wire form is not valid UTF-8");
  for (unsigned char c : wire) {
    if (c < 0x20 || c == '<' || c == '>' || c == '&') fuzzing::fail("the wire form holds a byte it escapes", wire);
  }
  fuzzing::check(wire.find("\xE2\x80\xA8") == std::string::npos && wire.find("\xE2\x80\xA9") == std::string::npos,
                 "the wire form holds a raw U+2028 or U+2029");

  common::Result<json::MaybeObject> second = json::readRequest(wire);
  if (!second.ok()) fuzzing::fail("the wire form does not read back", wire, second.message());
  std::string again;
  json::appendWireForm(again, second.value());
  fuzzing::checkSame(wire, again, "the wire form of the re-read request differs");
  fuzzing::check(second.value() == first.value(), "re-reading the wire form changes the value");
  if (first.value()) checkNumbers(*first.value());
  return 0;
}
