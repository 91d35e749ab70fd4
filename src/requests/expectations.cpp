/*
 * Checks a response against a test's expectations and words those that fail. For each expectation,
 * placesOf expands its path into the places it reaches, holds judges the value at each, and
 * expectedText and cameText describe the first place that fails. A place where nothing was found
 * is kept with a null value, so that absence can be judged and reported like a value. Places point
 * into the response, which must outlive them.
 */
#include "requests/expectations.h"

#include <string_view>
#include <utility>

#include "json/number_parse.h"
#include "json/writer.h"

namespace requests {
namespace {

using Kind = Expectation::Kind;

/// Bytes of a value shown in a reason.
constexpr std::size_t kShownValue = 80;

/// A place a path reaches: its value (null: nothing there) and where it is.
struct Place {
  // Null means absent; a JSON null in the response is a value and has a pointer.
  const json::Value* value = nullptr;
  std::string where;
};

/// Appends a key as a path writes it, its dots, stars, commas and backslashes escaped.
void appendKey(std::string& out, std::string_view key) {
  for (const char c : key) {
    if (c == '.' || c == '*' || c == ',' || c == '\\') out += '\\';
    out += c;
  }
}

// The key "a.b" under "list" gives "list.a\.b", so a dot within a key is not taken for a step of
// the path. At the top, where `where` is empty, no dot is put first.
std::string joined(const std::string& where, std::string_view key) {
  std::string out = where;
  if (!out.empty()) out += '.';
  appendKey(out, key);
  return out;
}

/// Appends the places that `segment` reaches in the object `object` at `where`.
void expandObject(const json::Object& object, const std::string& where, const json::PathSegment& segment,
                  std::vector<Place>& next) {
  if (segment.any) {
    // An empty object adds no place, and so nothing that could fail the expectation.
    for (const auto& [key, member] : object) next.push_back(Place{&member, joined(where, key)});
    return;
  }
  const auto found = object.find(segment.key);
  // A missing key still adds a place: without it, an expectation about an absent value would have
  // nothing to fail on.
  next.push_back(Place{found == object.end() ? nullptr : &found->second, joined(where, segment.key)});
}

/// Every place that `path` reaches in `root`, level by level.
std::vector<Place> placesOf(const config::ResponsePath& path, const json::Object& root) {
  std::vector<Place> places;
  bool first = true;
  for (const json::PathSegment& segment : path.segments) {
    std::vector<Place> next;
    // The root is an Object and not a Value, so the first segment is expanded apart from the loop
    // below.
    if (first) {
      expandObject(root, "", segment, next);
      first = false;
      places = std::move(next);
      continue;
    }
    next.reserve(places.size());
    for (const Place& place : places) {
      // A null value stays in the list through the remaining segments and only its path grows:
      // with "a" missing, the path a.b.c ends as one null place named "a.b.c". The star of an
      // unreachable step is added directly, since joined would escape it.
      const json::Value* value = place.value;
      if (value != nullptr && value->isObject()) {
        expandObject(value->asObject(), place.where, segment, next);
      } else if (value != nullptr && value->isArray() && segment.any) {
        const json::Array& array = value->asArray();
        // Only a star enters an array, and its elements are named by index, as in "items.0"; a
        // plain key such as "0" reaches nothing there.
        for (std::size_t i = 0; i < array.size(); ++i) {
          next.push_back(Place{&array[i], joined(place.where, std::to_string(i))});
        }
      } else {
        // Nothing there, or nothing inside what is there.
        next.push_back(Place{nullptr, segment.any ? place.where + ".*" : joined(place.where, segment.key)});
      }
    }
    places = std::move(next);
  }
  return places;
}

// Type expectations are compared with these names, so they are part of what a catalogue may say.
// Both ways of storing a number give "number".
const char* typeName(const json::Value& value) {
  switch (value.kind()) {
    case json::Value::Kind::kNull: return "null";
    case json::Value::Kind::kBool: return "boolean";
    case json::Value::Kind::kDouble:
    case json::Value::Kind::kNumberText: return "number";
    case json::Value::Kind::kString: return "string";
    case json::Value::Kind::kArray: return "array";
    case json::Value::Kind::kObject: return "object";
  }
  return "value";
}

/// "a string", "an object", "null"...
std::string aType(std::string_view name) {
  if (name == "null") return "null";
  return (name == "object" || name == "array" ? "an " : "a ") + std::string(name);
}

bool isContainer(const json::Value& value) { return value.isArray() || value.isObject(); }

// Only for arrays and objects: anything that is not an array is read as an object, so callers test
// isContainer first.
std::size_t countOf(const json::Value& value) {
  return value.isArray() ? value.asArray().size() : value.asObject().size();
}

/// A number's value, or nothing when it is not a number (or beyond a double).
std::optional<double> numberOf(const json::Value& value) {
  if (value.kind() == json::Value::Kind::kDouble) return value.asDouble();
  if (value.kind() != json::Value::Kind::kNumberText) return std::nullopt;
  common::Result<double> parsed = json::detail::parseDouble(value.asNumberText().text);
  if (!parsed.ok()) return std::nullopt;
  return parsed.value();
}

/// What a count, a minimum or a maximum measures: a number, or a list's or an object's count.
std::optional<double> measureOf(const json::Value& value, Kind kind) {
  if (isContainer(value)) return static_cast<double>(countOf(value));
  // A count applies to arrays and objects only; a plain number has none, even if it equals the
  // bound.
  if (kind == Kind::kCount) return std::nullopt;
  return numberOf(value);
}

bool holds(const Expectation& expectation, const json::Value* value) {
  // Existence is settled before the null test, since an expected absence is the one thing a
  // missing value can satisfy. A JSON null counts as existing.
  if (expectation.kind == Kind::kExists) return (value != nullptr) == expectation.exists;
  if (value == nullptr) return false;
  switch (expectation.kind) {
    case Kind::kEquals: return *value == expectation.value;
    case Kind::kMatches: return value->isString() && expectation.pattern && expectation.pattern->matches(value->asString());
    case Kind::kContains: return value->isString() && value->asString().find(expectation.text) != std::string::npos;
    case Kind::kType: return expectation.text == typeName(*value);
    case Kind::kCount:
    case Kind::kMin:
    case Kind::kMax: {
      const std::optional<double> measure = measureOf(*value, expectation.kind);
      // What cannot be measured does not meet the expectation, such as a string under a minimum.
      if (!measure) return false;
      if (expectation.kind == Kind::kCount) return *measure == expectation.bound;
      return expectation.kind == Kind::kMin ? *measure >= expectation.bound : *measure <= expectation.bound;
    }
    case Kind::kExists: break;
  }
  return false;
}

std::string shortForm(const json::Value& value) {
  std::string out;
  json::appendShortForm(out, value, kShownValue);
  return out;
}

// The bounds are shown from boundText, while holds compares the number in `bound`.
std::string expectedText(const Expectation& expectation) {
  switch (expectation.kind) {
    case Kind::kEquals: return shortForm(expectation.value);
    case Kind::kMatches: return "a text matching /" + expectation.text + "/";
    case Kind::kContains: return "a text containing " + shortForm(json::Value(expectation.text));
    case Kind::kExists: return expectation.exists ? "a value" : "no value";
    case Kind::kType: return aType(expectation.text);
    case Kind::kCount: return "a count of " + expectation.boundText;
    case Kind::kMin: return "at least " + expectation.boundText;
    case Kind::kMax: return "at most " + expectation.boundText;
  }
  return "";
}

std::string cameText(const Expectation& expectation, const json::Value* value) {
  if (value == nullptr) return "nothing";
  const bool measured = expectation.kind == Kind::kCount || expectation.kind == Kind::kMin ||
                        expectation.kind == Kind::kMax;
  // Shows the figure that was compared: a minimum of 3 on a list of two reads "expected at least
  // 3, came a count of 2".
  if (measured && isContainer(*value)) return "a count of " + std::to_string(countOf(*value));
  return shortForm(*value);
}

}  // namespace

// True only for an equality with the boolean true on the top-level key itself; a star, a longer
// path or another kind of expectation on that key does not count.
bool expectsCancellation(const Expectations& expect) {
  for (const Expectation& expectation : expect) {
    if (expectation.kind == Kind::kEquals && expectation.path.segments.size() == 1 &&
        !expectation.path.segments.front().any && expectation.path.segments.front().key == "actionCanceled" &&
        expectation.value == json::Value(true)) {
      return true;
    }
  }
  return false;
}

std::vector<UnmetExpectation> unmetExpectations(const Expectations& expect, const json::MaybeObject& response) {
  std::vector<UnmetExpectation> unmet;
  if (expect.empty()) return unmet;
  static const json::Object kNothing;
  // No response is judged as an empty object: an expected absence still holds, while a named key
  // that should have a value comes out as "nothing".
  const json::Object& top = response ? *response : kNothing;
  for (const Expectation& expectation : expect) {
    for (const Place& place : placesOf(expectation.path, top)) {
      if (holds(expectation, place.value)) continue;
      unmet.push_back(UnmetExpectation{place.where, expectedText(expectation), cameText(expectation, place.value)});
      // One failing place is enough, so an expectation adds at most one entry, and the size of the
      // result counts expectations and not places.
      break;
    }
  }
  return unmet;
}

}  // namespace requests
