/*
 * Composes the log text for a response that differs from its golden file or has none. Both entries
 * take the reason the response could not be kept, and an empty reason means it was kept: only then
 * do they offer the accept command, since otherwise there is no kept file to accept.
 */
#include "golden/log_entries.h"

#include <cstring>

#include "golden/unified_diff.h"

namespace golden {

std::string regexLiteral(std::string_view id) {
  std::string literal;
  literal.reserve(id.size());
  for (char c : id) {
    // strchr also finds the null that ends its list, so the second test keeps a null byte in the
    // id from gaining a backslash.
    if (std::strchr("\\^$.|?*+()[]{}", c) != nullptr && c != '\0') literal += '\\';
    literal += c;
  }
  return literal;
}

// Escapes for the regex first, then for the shell. The anchors keep id "a" from matching "ab" too;
// "a.b" gives '^a\.b$'.
std::string acceptCommand(std::string_view id) {
  std::string command = "testar -accept '^";
  for (char c : regexLiteral(id)) {
    if (c == '\'') {
      // Nothing can be escaped inside shell single quotes, so this closes them, adds an escaped
      // quote and reopens them.
      command += "'\\''";
    } else {
      command += c;
    }
  }
  return command + "$'";
}

std::string mismatchEntry(const std::string& id, const std::string& goldenPath, const std::string& receivedPath,
                          std::string_view golden, std::string_view form, const std::string& notKept,
                          const std::vector<DecodedDifference>& decoded) {
  std::string entry = "Golden file mismatch for message ID " + id + ": " + goldenPath +
                      " differs from the response, first difference at line " +
                      std::to_string(firstDifferenceLine(golden, form)) + ":\n";
  entry += readableDiff(golden, form, goldenPath, receivedPath, decoded);
  if (notKept.empty()) {
    entry += "To accept this response: " + acceptCommand(id);
  } else {
    entry += "The response could not be kept in " + receivedPath + " (" + notKept + "); a run with -update records it";
  }
  return entry;
}

std::string notFoundEntry(const std::string& id, const std::string& goldenPath, const std::string& receivedPath,
                          const std::string& cause, const std::string& notKept) {
  std::string entry = "Golden file not found for message ID " + id + ": " + goldenPath + " (" + cause + "); ";
  if (notKept.empty()) {
    entry += "the response is kept in " + receivedPath + ", which " + acceptCommand(id) +
             " (or a run with -update) records as the golden file";
  } else {
    entry += "the response could not be kept in " + receivedPath + " (" + notKept +
             "); a run with -update records it as the golden file";
  }
  return entry;
}

}  // namespace golden
