// The test catalogue: the JSON file listing the test messages of a run.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"

namespace driver {

/// One catalogue entry.
struct TestMessage {
  std::string ID;              ///< `id`: names the test in log lines and its golden file.
  std::string FileName;        ///< `fileName`: name of its signed output file(s).
  std::string OutputDir;       ///< `outputDir`: directory of its signed output files.
  std::string MessageContent;  ///< `messageContent`: the request, as the exact raw JSON text.
  bool ExpectedToFail = false; ///< `expectedToFail`: the signer should report an error.
  std::string Description;     ///< `description`: shown when the test is expected to fail.
};

/// Decodes catalogue text: an array of objects (a null element gives an
/// empty entry) or null (no entries). Keys match fields exactly or ignoring
/// case; unknown keys are ignored; the last key filling a field wins; a value
/// of the wrong type, a syntax error anywhere or a byte-order mark fails.
common::Result<std::vector<TestMessage>> decodeTestMessages(std::string_view text);

/// Reads and decodes the catalogue at `path`. The error is the whole fatal
/// message: "Error reading test messages file: ..." or
/// "Error unmarshalling test messages: ...".
common::Result<std::vector<TestMessage>> loadTestMessages(const std::string& path);

}  // namespace driver
