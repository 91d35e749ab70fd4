// Lexical path handling, the same on every platform the harness runs on.
#pragma once

#include <string>
#include <string_view>

namespace platform {

/// The platform's path separator ('/' on POSIX, '\\' on Windows).
char pathSeparator();

/// True where two file names that differ only in letter case name the same
/// file (Windows), false where they name two files (POSIX).
bool fileNamesIgnoreCase();

/// True where a path may begin with a drive ("C:"), which names a volume and
/// is no directory of its own (Windows), false where paths have none (POSIX).
bool pathsHaveDrives();

/// True for the platform's separator and, everywhere, for '/'.
bool isPathSeparator(char c);

/// Joins `dir` and `name` with one separator and cleans the result lexically:
/// empty elements are ignored (both empty gives ""), repeated separators become
/// one, "." elements go, ".." removes the element before it where there is one
/// (kept at the start of a relative path, dropped after the root), and no
/// trailing separator remains. Nothing is looked up on disk.
std::string joinPath(std::string_view dir, std::string_view name);

/// Cleans `path` lexically as above; the empty path becomes ".".
std::string cleanPath(std::string_view path);

}  // namespace platform
