// Reading JSON text into the value model.
//
// Strings and keys are decoded with these rules everywhere: escapes are
// resolved; every byte that does not start (or belong to) a well-formed UTF-8
// sequence becomes U+FFFD, one per byte; an escaped surrogate that is not
// part of a valid \uD8xx\uDCxx pair becomes U+FFFD. Later duplicate keys win.
// Reading is linear in the input, with no per-character allocation.
#pragma once

#include <string>
#include <string_view>

#include "common/result.h"
#include "json/value.h"

namespace json {

/// Reads a request: exactly one value with optional white space around it.
/// Numbers become doubles; a number beyond the range of a double is an error
/// (one that underflows reads as zero). The value must be an object (returned)
/// or null (an absent object). Empty text, a syntax error, trailing data, a
/// byte-order mark or another kind of value fail with a description; memory
/// exhaustion is kOutOfMemory.
common::Result<MaybeObject> readRequest(std::string_view content);

/// Reads exactly one value of any kind, with optional white space around
/// it, its numbers kept as their exact text (as a response's are): the form
/// in which a value written in the catalogue is compared with a response's.
/// Fails as readRequest does on anything else.
common::Result<Value> readValue(std::string_view text);

/// Supplies a response's bytes piece by piece (the payloads of the messages
/// arriving on the signer connection).
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  /// Appends the next piece of the stream to `out` (never clears it). A
  /// failure ends the read and is handed back to the caller unchanged.
  virtual common::Status readMore(std::string& out) = 0;
};

/// Reads exactly one JSON value from `source`, skipping white space before
/// it, asking for more bytes only while the value is incomplete: an object or
/// null completes without any further read. The bytes taken after the value
/// (the rest of the piece that completed it) go to `rest` when it is given.
/// Numbers keep their exact text. The value must be an object or null; a
/// top-level number fails as soon as it is seen. A failure of the source is
/// returned as it came (its kind kept); JSON failures are kGeneral; memory
/// exhaustion while building the value is kOutOfMemory.
common::Result<MaybeObject> readResponse(ByteSource& source, std::string* rest = nullptr);

}  // namespace json
