// Applying ignore paths to a golden file's text, so that a golden file
// recorded before a path was ignored compares with a response whose value at
// that path is ignored: the value there counts in neither.
//
// Contract: the text changes only where a path reaches a value; every other
// byte is kept as it is, so the comparison stays byte for byte everywhere
// else. A text that is not one JSON value is left whole, to be compared as
// it is.
#pragma once

#include <cstddef>
#include <string>

#include "config/response_paths.h"

namespace golden {

/// Replaces, in the JSON text `text` (a golden file), the text of every
/// value that a path of `paths` reaches by "\"(ignored)\"" (kIgnoredValue
/// written as the golden form writes it), and returns how many were
/// replaced. Paths are followed as ignoreValues follows them in a response
/// (ignored_values.h), from a top-level object; a value reached by several
/// paths, or inside one reached already, is replaced once, whole. Nothing
/// changes when `text` is not well-formed JSON or no path reaches a value.
/// Costs nothing when `paths` is empty; otherwise one reading of the text,
/// and one copy of it when a value is replaced.
std::size_t ignoreValuesInText(std::string& text, const config::ResponsePaths& paths);

}  // namespace golden
