// The console streams as the harness needs them.
#pragma once

#include <string_view>

namespace platform {

/// Prepares standard output and error output so that every byte written
/// reaches them unchanged: a line feed stays a single line feed (on Windows
/// the streams are switched out of text mode). Call once, first thing.
void prepareConsole();

enum class StandardStream { kOutput, kError };

/// Writes the UTF-8 text `utf8` to `stream` whole and at once: nothing stays
/// in a buffer, so output that reaches the stream by another route comes
/// after it. A file or pipe gets the bytes unchanged; a Windows console gets
/// the characters they encode. False when the text could not be written.
bool writeStandardStream(StandardStream stream, std::string_view utf8);

}  // namespace platform
