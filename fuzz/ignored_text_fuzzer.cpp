// Ignore paths applied to a golden file's text. The input is a -ignore list
// on its first line and a JSON text after it. Any text is left as it was or
// changed only where a value was replaced; and for a response, its golden
// form with the paths applied is the golden form of the response with them
// applied: a golden file recorded before a path was ignored compares as one
// recorded after.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "chunk_source.h"
#include "config/response_paths.h"
#include "fuzz_check.h"
#include "golden/form.h"
#include "golden/ignored_text.h"
#include "golden/ignored_values.h"
#include "json/reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t lineEnd = input.find('\n');
  if (lineEnd == std::string_view::npos) return 0;
  common::Result<config::ResponsePaths> paths = config::compileResponsePathList(input.substr(0, lineEnd));
  if (!paths.ok()) return 0;
  const std::string_view text = input.substr(lineEnd + 1);

  std::string anyText(text);
  const std::size_t replaced = golden::ignoreValuesInText(anyText, paths.value());
  if (replaced == 0) fuzzing::checkSame(anyText, text, "a text changed where no value was replaced");

  common::Result<json::MaybeObject> response = fuzzing::readWholeResponse(text);
  if (!response.ok()) return 0;
  std::string recorded = golden::buildGoldenForm(response.value());
  golden::ignoreValuesInText(recorded, paths.value());
  golden::ignoreValues(response.value(), paths.value());
  fuzzing::checkSame(recorded, golden::buildGoldenForm(response.value()),
                     "the golden form with the paths ignored differs from that of the response with them ignored");
  return 0;
}
