// Whether two paths name one file, so that a run can refuse to write over its
// own inputs (a report named like the catalogue, a catalogue named like a log).
#pragma once

#include <string>

namespace platform {

/// True when `a` and `b` name the same file: by the file's identity when
/// both exist (device and inode on POSIX, volume and file index on Windows,
/// so that links and other spellings of a path count), else by their cleaned
/// absolute paths, without regard to letter case on Windows.
bool sameFile(const std::string& a, const std::string& b);

/// True when `path` names an existing directory (a link to one included).
bool isDirectory(const std::string& path);

}  // namespace platform
