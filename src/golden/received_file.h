// The response kept beside a golden file as ".received": written when a
// comparison cannot pass, for a person to review and -accept to record, and
// removed once the golden file is recorded or matches.
#pragma once

#include <string>
#include <string_view>

#include "common/result.h"

namespace golden {

/// Removes the ".received" file of the golden file at `goldenPath`, if any: it
/// is never read, and a test that now passes must not leave it behind.
void removeStaleReceived(const std::string& goldenPath);

/// Writes `form` to `receivedPath`, replacing it atomically. A failure is
/// said on the error output ("Error writing to golden file %s: %v") and
/// returned, its cause as the message.
common::Status keepReceived(const std::string& receivedPath, std::string_view form);

}  // namespace golden
