// The golden form of a response. Writing it is deterministic, its text is
// well-formed UTF-8 ending in exactly one line feed, and it reads back as a
// response whose golden form is the same bytes: a golden file written today
// compares equal with the same response tomorrow. The log rendering of the
// same value is written too, to be deterministic.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "chunk_source.h"
#include "fuzz_check.h"
#include "json/reader.h"
#include "json/writer.h"

namespace {

std::string goldenForm(const json::MaybeObject& object) {
  std::string out;
  json::appendGoldenForm(out, object);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  common::Result<json::MaybeObject> response = fuzzing::readWholeResponse(text);
  if (!response.ok()) return 0;

  const std::string golden = goldenForm(response.value());
  fuzzing::checkSame(golden, goldenForm(response.value()), "the golden form is not deterministic");
  fuzzing::check(golden.size() >= 2 && golden.back() == '\n' && golden[golden.size() - 2] != '\n',
                 "the golden form does not end in exactly one line feed");
  fuzzing::check(fuzzing::isValidUtf8(golden), "the golden form is not valid UTF-8");

  std::string rendering;
  json::appendRendering(rendering, response.value());
  std::string renderingAgain;
  json::appendRendering(renderingAgain, response.value());
  fuzzing::checkSame(rendering, renderingAgain, "the log rendering is not deterministic");

  common::Result<json::MaybeObject> reread = fuzzing::readWholeResponse(golden);
  if (!reread.ok()) fuzzing::fail("the golden form does not read back", golden, reread.message());
  fuzzing::checkSame(goldenForm(reread.value()), golden, "re-reading the golden form changes it");
  fuzzing::check(reread.value() == response.value(), "re-reading the golden form changes the value");
  return 0;
}
