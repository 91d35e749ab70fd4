// Applying ignore paths: in a response's golden form, the value at each
// ignore path (compiled by config/response_paths.h) becomes the text
// "(ignored)", so that the key stays in the golden file and its value no
// longer counts.
//
// Contract: the response is changed in place, with no copy of anything it
// holds (a 64 MB signature is dropped, never copied). Apply it only once the
// response has served everything that must see it whole: the detailed log,
// the signed output files and the default verdict; then build the golden form.
#pragma once

#include <cstddef>
#include <string_view>

#include "config/response_paths.h"
#include "json/value.h"

namespace golden {

/// The text that stands in for an ignored value.
inline constexpr std::string_view kIgnoredValue = "(ignored)";

/// Replaces by kIgnoredValue every value of `response` that a path of
/// `paths` reaches, and returns how many were replaced. A key segment
/// matches that member of an object (exactly, case included) and nothing in
/// an array; "*" matches every member of an object and every element of an
/// array, and nothing in a text, number, boolean or null. A path that reaches
/// nothing is no error; an absent (null) response has nothing to replace.
/// Paths apply in order: a later path that goes through a value replaced
/// already finds a text there, and nothing below it.
std::size_t ignoreValues(json::MaybeObject& response, const config::ResponsePaths& paths);

}  // namespace golden
