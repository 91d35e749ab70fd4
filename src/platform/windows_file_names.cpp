#include "platform/windows_file_names.h"

#include <array>
#include <cstdio>

namespace platform {
namespace {

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (upper(a[i]) != upper(b[i])) return false;
  }
  return true;
}

/// True for CON, PRN, AUX, NUL, COM1-COM9 and LPT1-LPT9 in any case; Windows
/// also takes the superscript digits 1, 2 and 3 (U+00B9, U+00B2, U+00B3) as
/// port numbers.
bool isDeviceName(std::string_view base) {
  for (std::string_view device : {"CON", "PRN", "AUX", "NUL"}) {
    if (equalsIgnoringCase(base, device)) return true;
  }
  if (base.size() < 4) return false;
  const std::string_view prefix = base.substr(0, 3);
  if (!equalsIgnoringCase(prefix, "COM") && !equalsIgnoringCase(prefix, "LPT")) return false;
  const std::string_view number = base.substr(3);
  if (number.size() == 1) return number[0] >= '1' && number[0] <= '9';
  return number == "\u00b9" || number == "\u00b2" || number == "\u00b3";
}

/// The part of `name` that Windows matches against device names: up to the
/// first dot (the extension does not count), trailing spaces removed.
std::string_view deviceBase(std::string_view name) {
  std::string_view base = name.substr(0, name.find('.'));
  while (!base.empty() && base.back() == ' ') base.remove_suffix(1);
  return base;
}

std::string controlCharacterFault(unsigned char c) {
  std::array<char, 8> code{};
  std::snprintf(code.data(), code.size(), "U+%04X", c);
  return std::string("control character ") + code.data() + " is not allowed in a file name on Windows";
}

}  // namespace

std::optional<std::string> windowsNameFault(std::string_view name) {
  if (name == "." || name == "..") return std::nullopt;
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20) return controlCharacterFault(byte);
    if (c == ':') return std::string("':' in a file name names an alternate data stream on Windows");
    if (std::string_view("<>\"|?*").find(c) != std::string_view::npos) {
      return std::string("'") + c + "' is not allowed in a file name on Windows";
    }
  }
  if (!name.empty() && name.back() == '.') return std::string("Windows drops a dot at the end of a file name");
  if (!name.empty() && name.back() == ' ') return std::string("Windows drops a space at the end of a file name");
  const std::string_view base = deviceBase(name);
  if (isDeviceName(base)) {
    return std::string(base) + " is a reserved device name on Windows, with or without an extension";
  }
  return std::nullopt;
}

std::optional<std::string> windowsPathFault(std::string_view path) {
  const std::size_t separator = path.find_last_of("\\/");
  if (separator != std::string_view::npos) {
    path.remove_prefix(separator + 1);
  } else if (path.size() >= 2 && path[1] == ':' && upper(path[0]) >= 'A' && upper(path[0]) <= 'Z') {
    path.remove_prefix(2);  // "C:name": the name on drive C's current directory
  }
  return windowsNameFault(path);
}

}  // namespace platform
