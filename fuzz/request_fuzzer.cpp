// Request reading and the wire form. Whatever reads as a request has a wire
// form that is compact ASCII-safe JSON (no raw <, >, &, control characters
// or U+2028/U+2029), reads back to the same value, and writes the same bytes
// again.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "json/reader.h"
#include "json/writer.h"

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
  return 0;
}
