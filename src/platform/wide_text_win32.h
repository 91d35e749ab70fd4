// Text at the Windows API boundary: the harness keeps every text in UTF-8 and
// converts at each Windows call, which takes and gives UTF-16.
#pragma once

#include <string>
#include <string_view>

namespace platform {

/// `utf8` as UTF-16. Bytes that are not UTF-8 become U+FFFD.
std::wstring widen(std::string_view utf8);

/// `utf16` as UTF-8. Unpaired surrogates become U+FFFD.
std::string narrow(std::wstring_view utf16);

/// Windows' description of the error code `error` (as GetLastError gives it),
/// without the final period and line break: "The system cannot find the file
/// specified", or "error N" when Windows has no text for it.
std::string systemErrorText(unsigned long error);

}  // namespace platform
