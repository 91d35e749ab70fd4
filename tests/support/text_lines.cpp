/*
 * Splits captured output into lines and checks the time stamp in front of each.
 */
#include <regex>

#include "support/subprocess.h"

namespace testsupport {

// Empty lines inside the text are kept: "a\n\nb\n" gives a, an empty line and b.
std::vector<std::string> splitLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

std::vector<std::string> stripTimestamps(const std::string& text) {
  static const std::regex prefix(R"(^\d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2} )");
  std::vector<std::string> lines;
  for (auto& line : splitLines(text)) {
    if (std::regex_search(line, prefix)) {
      // The matched prefix is 20 characters long: 10 for the date, 8 for the time and 2 spaces.
      lines.push_back(line.substr(20));
    } else {
      lines.push_back("!NOPREFIX!" + line);
    }
  }
  return lines;
}

}  // namespace testsupport
