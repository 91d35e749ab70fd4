// The three byte-exact forms in which JSON values leave the harness.
#pragma once

#include <cstddef>
#include <string>

#include "common/line_parts.h"
#include "json/value.h"

namespace json {

/// Request wire form: compact JSON, keys in byte order, no white space, no
/// final line break; <, > and & as \u003c, \u003e, \u0026; U+2028/U+2029
/// escaped; doubles in shortest round-trip digits, plain for 0 and magnitudes
/// in [1e-6, 1e21), else exponent form (1e-7, 1e+21). Absent object: null.
void appendWireForm(std::string& out, const MaybeObject& object);

/// Golden form: two-space indented JSON as recorded in golden files, keys in
/// byte order, numbers as their received text, <, > and & unescaped, ending
/// with exactly one line feed. An absent object is "null\n"; an empty one "{}\n".
void appendGoldenForm(std::string& out, const MaybeObject& object);

/// How much of a value an excerpt shows.
struct ExcerptLimits {
  std::size_t longestString = static_cast<std::size_t>(-1);  ///< bytes of a string shown whole
  std::size_t size = static_cast<std::size_t>(-1);           ///< bytes of the whole excerpt
};

/// Excerpt form, for a person to read: the golden form without its final
/// line feed, where a string longer than limits.longestString bytes shows
/// its first bytes (never half a character) then "\u2026 (cut: N bytes)"
/// with N its whole size, and an excerpt longer than limits.size bytes is
/// cut there (never inside a character) and ends with a line "\u2026 (cut
/// here)". Returns false when the size limit cut it. Work and memory stay
/// within the limits however large the value's strings are.
bool appendExcerptForm(std::string& out, const MaybeObject& object, ExcerptLimits limits);

/// Short form, for one line of a message: compact JSON as the golden form
/// writes its scalars (no white space, <, > and & as they are), at most
/// `limit` bytes of it, never half a character; a longer form ends with
/// "\u2026" after its first bytes. Work stays within the limit however
/// large the value is.
void appendShortForm(std::string& out, const Value& value, std::size_t limit);

/// Detailed-log rendering: map[k:v k2:v2], [a b], strings raw, <nil> for null,
/// number text as received, doubles shortest with exponent form outside
/// [1e-4, 1e6) (1e+06, 1e-05). An absent object renders as map[].
void appendRendering(std::string& out, const Value& value);
void appendRendering(std::string& out, const MaybeObject& object);

/// The same into a line gathered from pieces: long strings are referred to,
/// not copied (see common::LineParts); the value must outlive the line.
void appendRendering(common::LineParts& out, const MaybeObject& object);

/// The size in bytes of the rendering, so that a line can be sized once
/// before a rendering of tens of megabytes goes into it.
std::size_t renderingSize(const Value& value);
std::size_t renderingSize(const MaybeObject& object);

/// Number forms of doubles used above, exposed for tests and other writers.
void appendWireNumber(std::string& out, double value);
void appendRenderedNumber(std::string& out, double value);

}  // namespace json
