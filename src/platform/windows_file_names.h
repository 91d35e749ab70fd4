// Which names Windows stores as plain files. Windows takes some names for
// devices (NUL, CON, ...), reads a ':' as the start of a stream name, and
// drops dots and spaces at the end of a name: a file opened under such a name
// is not the file asked for, or no file at all. The rule is plain text
// handling, the same on every build; the Windows file layer applies it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform {

/// Why Windows would not store a file under `name` (one path element, no
/// separator) as a plain file of that name, in words that name the rule;
/// nullopt when it would. "." and ".." are directory references, not names,
/// and pass.
std::optional<std::string> windowsNameFault(std::string_view name);

/// windowsNameFault() of the last element of the Windows path `path`: what
/// follows the last '\' or '/', or the drive ("C:") when there is none.
std::optional<std::string> windowsPathFault(std::string_view path);

}  // namespace platform
