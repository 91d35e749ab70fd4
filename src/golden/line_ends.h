// Golden files as Git may check them out: line ends converted to CR LF are
// read back as the LF that testar wrote.
#pragma once

#include <string>

namespace golden {

/// Turns every CR LF of `text` into LF, in place. The golden form escapes a
/// carriage return inside a text, so a CR before a LF in a golden file can
/// only come from a checkout that converted its line ends (Git's autocrlf):
/// the file is compared as it was written. A text without one is untouched.
void readCrLfAsLf(std::string& text);

}  // namespace golden
