// Reading what a catalogue entry says its answer must hold: its `expect`
// object and its `maxMs`.
//
// `expect` is an object whose keys are response paths and whose values are
// matchers: a JSON value the value there must equal, or an object of one or
// more of {"equals": VALUE}, {"matches": REGEX}, {"contains": TEXT},
// {"exists": BOOL}, {"type": NAME}, {"count": N}, {"min": N}, {"max": N},
// each a check of its own (requests/expectations.h). Matcher names match
// ignoring letter case, as the entry's own keys do.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "json/document_cursor.h"
#include "requests/expectations.h"

namespace driver {

/// What is wrong with a value of an entry, around the entry's name:
/// "<subject> of entry <name> <predicate>".
struct EntryValueProblem {
  std::string subject;
  std::string predicate;
};

/// Reads `expect` at the cursor into `field` (null leaves it as it was).
/// The value is consumed whatever it holds; the first problem found is
/// returned: a value that is not an object, a path that does not compile,
/// a matcher that is empty or unknown, a value of the wrong kind for its
/// matcher, an expression that does not compile.
std::optional<EntryValueProblem> readExpect(json::DocumentCursor& cursor, requests::Expectations& field);

/// Reads `maxMs` at the cursor: a positive whole number of milliseconds
/// (null leaves `field` as it was). The value is consumed whatever it is.
std::optional<EntryValueProblem> readMaxMs(json::DocumentCursor& cursor, std::optional<std::int64_t>& field);

}  // namespace driver
