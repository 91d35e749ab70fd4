// The test catalogue: the JSON file listing the test messages of a run.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "config/response_paths.h"
#include "requests/expectations.h"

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
  config::ResponsePaths Ignore;  ///< `ignore`: response paths whose values its golden form ignores,
                               ///< compiled (each keeps its text as written).
  requests::Expectations Expect;  ///< `expect`: what its answer must hold (driver/expect_reading.h).
  std::optional<std::int64_t> MaxMs;  ///< `maxMs`: the longest its answer may take, in milliseconds.
  std::optional<bool> Verify;    ///< `verify`: verify its signed outputs, whatever -verify says (unset: as -verify).
  /// `signedContent`: the path (the `ignore` syntax, without "*") into
  /// messageContent of the base64 text of the document a detached signature signs.
  std::optional<config::ResponsePath> SignedContent;
  std::string SignedContentFile; ///< `signedContentFile`: the file of that document ("": none).
};

/// What a catalogue decodes into: its entries, and the warnings to show on
/// the error output, each one whole line, in the order they were found.
struct DecodedCatalogue {
  std::vector<TestMessage> messages;
  std::vector<std::string> warnings;
};

/// Decodes catalogue text: an array of objects (a null element gives an
/// empty entry) or null (no entries), after a UTF-8 byte-order mark if there
/// is one. Keys match fields exactly or ignoring case; the last key filling a
/// field wins; null leaves a field as it is. Every failure names `path`:
///   "PATH is UTF-16 text (little-endian, with a byte-order mark); save it as UTF-8"
///     for a text that shows the signs of UTF-16 (text/utf16_signs.h);
///   "PATH: JSON syntax error at line L, column C (offset N): ..."
///     for a syntax error anywhere;
///   "PATH, line L, column C[, entry #N[ (id "ID")]]: ..." for a value of the
///     wrong kind, the list's or an entry's ("cannot unmarshal number into
///     field TestMessage.id of type string"), and for an `ignore` that is not
///     a list of texts or holds a path that does not compile, for an `expect` or
///     a `maxMs` that does not read (driver/expect_reading.h), and for a
///     `signedContent` path that does not compile or holds a "*" (catalogue_faults.h);
///     the line and column are those of the value at fault, the entry's first
///     fault is named, and its id wherever in the entry it stands.
/// Warns, naming `path`, of the first byte in a text
/// that is not valid UTF-8 (it reads as U+FFFD):
///   "Warning: PATH is not valid UTF-8 at line L, column C; such bytes are read as U+FFFD"
/// and, once per distinct key text, of a key that fills no field (`comment`,
/// in any case, aside), naming the first entry that has it:
///   "Warning: the key KEY of entry ENTRY is not one that testar reads"
/// An entry is named there by its id, or by "#N" (its 1-based position in
/// the list, null elements counted) when its id is empty.
/// Each MessageContent is a view into `text`, which must outlive the entries.
common::Result<DecodedCatalogue> decodeTestMessages(std::string_view text, const std::string& path);

/// A loaded catalogue: its text, the entries that refer into it and its
/// warnings. The requests are not copied out of the text, so a catalogue of
/// hundreds of megabytes is held about once.
struct Catalogue {
  std::string text;
  std::vector<TestMessage> messages;
  std::vector<std::string> warnings;  ///< For the error output, right after the load.
};

/// Reads and decodes the catalogue at `path`. The error is the whole fatal
/// message: "Error reading test messages file: ..." (the file system's
/// description, which names the path, followed, for a missing file at the
/// default path config::TestMessagesFile, by "; it is the default catalogue
/// (-t FILE names another)") or "Error unmarshalling test messages: ..."
/// (decodeTestMessages's description).
common::Result<std::unique_ptr<Catalogue>> loadTestMessages(const std::string& path);

}  // namespace driver
