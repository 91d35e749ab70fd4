// The test catalogue: the JSON file listing the test messages of a run.
#pragma once

#include <memory>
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
  std::string_view MessageContent;  ///< `messageContent`: the request, as the exact raw JSON text
                                    ///< (a view into the catalogue's text).
  bool ExpectedToFail = false; ///< `expectedToFail`: the signer should report an error.
  std::string Description;     ///< `description`: shown when the test is expected to fail.
};

/// Decodes catalogue text: an array of objects (a null element gives an
/// empty entry) or null (no entries). Keys match fields exactly or ignoring
/// case; unknown keys are ignored; the last key filling a field wins; a value
/// of the wrong type, a syntax error anywhere or a byte-order mark fails.
/// Each MessageContent is a view into `text`, which must outlive the entries.
common::Result<std::vector<TestMessage>> decodeTestMessages(std::string_view text);

/// A loaded catalogue: its text, and the entries that refer into it. The
/// requests are not copied out of the text, so a catalogue of hundreds of
/// megabytes is held about once.
struct Catalogue {
  std::string text;
  std::vector<TestMessage> messages;
};

/// Reads and decodes the catalogue at `path`. The error is the whole fatal
/// message: "Error reading test messages file: ..." or
/// "Error unmarshalling test messages: ...".
common::Result<std::unique_ptr<Catalogue>> loadTestMessages(const std::string& path);

}  // namespace driver
