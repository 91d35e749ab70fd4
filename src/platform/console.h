// The console streams as the harness needs them.
#pragma once

namespace platform {

/// Prepares standard output and error output so that every byte written
/// reaches them unchanged: a line feed stays a single line feed (on Windows
/// the streams are switched out of text mode). Call once, first thing.
void prepareConsole();

}  // namespace platform
