// What the detailed log says when a golden comparison cannot pass: the
// readable diff, where the response was kept, and the command that accepts it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "golden/decoded_values.h"

namespace golden {

/// `id` as an ECMAScript regular expression that matches exactly that text
/// when anchored: every character with a meaning of its own in one
/// (\ ^ $ . | ? * + ( ) [ ] { }) gets a backslash before it.
std::string regexLiteral(std::string_view id);

/// The command line that accepts the kept response of the test `id`, quoted
/// for a POSIX shell: "testar -accept '^ID$'" (a quote in the id as '\'').
std::string acceptCommand(std::string_view id);

/// The detailed-log entry of a golden file that differs from the response:
/// "Golden file mismatch for message ID %s: %s differs from the response,
/// first difference at line %d:", the readable diff from `golden` to `form`
/// (readableDiff, labelled with the two paths, with what the long base64
/// values of `decoded` decode to), then "To accept this
/// response: " and acceptCommand(id); or, when the response could not be
/// kept in `receivedPath` (`notKept`: why), "The response could not be kept
/// in %s (%s); a run with -update records it".
std::string mismatchEntry(const std::string& id, const std::string& goldenPath, const std::string& receivedPath,
                          std::string_view golden, std::string_view form, const std::string& notKept = "",
                          const std::vector<DecodedDifference>& decoded = {});

/// The detailed-log entry of a golden file that cannot be read (`cause`):
/// where the response was kept and how to record it, by acceptCommand(id)
/// or by a run with -update; or, when it could not be kept (`notKept`: why),
/// that it could not, and that a run with -update records it.
std::string notFoundEntry(const std::string& id, const std::string& goldenPath, const std::string& receivedPath,
                          const std::string& cause, const std::string& notKept = "");

}  // namespace golden
