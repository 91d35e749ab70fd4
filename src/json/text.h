// Text as the harness shows it: bytes from outside made into valid UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace json {

/// Appends `bytes` with every byte that does not belong to a well-formed
/// UTF-8 sequence replaced by U+FFFD, one per byte (the rule the readers
/// apply to strings). Linear; ASCII runs are copied in bulk.
void appendValidUtf8(std::string& out, std::string_view bytes);

}  // namespace json
