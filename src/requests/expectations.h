// What a test says its answer must hold: the `expect` of a catalogue entry,
// a response path (config/response_paths.h) and a matcher each, and how an
// answer is checked against them.
//
// A path without "*" reaches one place, which may hold nothing; a "*" stands
// for every member or element at its level, and the expectation holds when
// it holds at every place reached (so over an empty list it holds: a count
// says how many there must be). A key missing on the way, or a "*" over a
// text, a number, a boolean or null, reaches a place that holds nothing.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "config/id_filter.h"
#include "config/response_paths.h"
#include "json/value.h"
#include "requests/verdict.h"

namespace requests {

/// One check at one path.
struct Expectation {
  enum class Kind {
    kEquals,    ///< The value equals `value` (numbers compared by their text, as golden files do).
    kMatches,   ///< A text that `pattern` matches anywhere (ECMAScript).
    kContains,  ///< A text that holds `text`.
    kExists,    ///< Some value is there (`exists`), or nothing is (!`exists`).
    kType,      ///< A value of the type named `text`: string, number, object, array, boolean or null.
    kCount,     ///< A list or an object of exactly `bound` elements or members.
    kMin,       ///< A number, or the count of a list or an object, of at least `bound`.
    kMax,       ///< The same, of at most `bound`.
  };
  config::ResponsePath path;
  Kind kind = Kind::kEquals;
  json::Value value;                       ///< kEquals, numbers as their text.
  std::string text;                        ///< kMatches: the expression; kContains, kType: the text.
  std::optional<config::IdFilter> pattern;  ///< kMatches: `text` compiled.
  bool exists = true;                      ///< kExists.
  double bound = 0;                        ///< kCount, kMin, kMax.
  std::string boundText;                   ///< kCount, kMin, kMax: the bound as written.
};

using Expectations = std::vector<Expectation>;

/// True when `expect` asks that actionCanceled be true (`"actionCanceled":
/// true`): a cancelled answer is then the outcome the test expects.
bool expectsCancellation(const Expectations& expect);

/// The expectations of `expect`, in order, that `response` does not meet:
/// one each, at the first place where it fails. An absent response holds
/// nothing anywhere. Linear in what the paths reach; what came is cut to a
/// line (requests::UnmetExpectation).
std::vector<UnmetExpectation> unmetExpectations(const Expectations& expect, const json::MaybeObject& response);

}  // namespace requests
