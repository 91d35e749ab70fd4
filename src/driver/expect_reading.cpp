/*
 * Turns the `expect` and `maxMs` values of an entry into typed checks and a time limit, or into a
 * problem worded as subject and predicate for the caller to join. readExpect takes each member raw
 * off the cursor, compiles its key as a path and passes the parsed value to readPathMatcher, which
 * builds one Expectation per check, through readMatcher when the value is an object. A value is
 * consumed before it is judged, and the caller's field is assigned only once the whole value has
 * been read without a problem.
 */
#include "driver/expect_reading.h"

#include <charconv>
#include <utility>

#include "config/quoted_text.h"
#include "json/number_parse.h"
#include "json/reader.h"

namespace driver {
namespace {

using Kind = requests::Expectation::Kind;
using Token = json::DocumentCursor::Token;

/// The kind of a value as a sentence names it: "a string", "an array", "null"...
std::string aKindName(const json::Value& value) {
  switch (value.kind()) {
    case json::Value::Kind::kNull: return "null";
    case json::Value::Kind::kBool: return "a boolean";
    case json::Value::Kind::kDouble:
    case json::Value::Kind::kNumberText: return "a number";
    case json::Value::Kind::kString: return "a string";
    case json::Value::Kind::kArray: return "an array";
    case json::Value::Kind::kObject: return "an object";
  }
  return "a value";
}

struct MatcherName {
  const char* name;
  Kind kind;
};

// A new matcher needs a row here, a case in readMatcher and its name in the unknown-matcher
// message.
constexpr MatcherName kMatchers[] = {
    {"equals", Kind::kEquals}, {"matches", Kind::kMatches}, {"contains", Kind::kContains},
    {"exists", Kind::kExists}, {"type", Kind::kType},       {"count", Kind::kCount},
    {"min", Kind::kMin},       {"max", Kind::kMax},
};

// Compared exactly, unlike the matcher names: "String" is refused. The message of the kType case
// repeats this list.
constexpr const char* kTypeNames[] = {"string", "number", "object", "array", "boolean", "null"};

/// Reads the matcher `name` with `value` into `expectation`; the problem's
/// subject names the matcher at `at` (the path, quoted).
std::optional<EntryValueProblem> readMatcher(std::string_view name, const json::Value& value, const std::string& at,
                                             requests::Expectation& expectation) {
  const MatcherName* matcher = nullptr;
  for (const MatcherName& known : kMatchers) {
    if (json::keyMatchesField(name, known.name)) matcher = &known;
  }
  if (matcher == nullptr) {
    return EntryValueProblem{"the expect matcher " + config::quotedText(name) + " at " + at,
                             "is not one that testar knows (equals, matches, contains, exists, type, count, min, "
                             "max)"};
  }
  expectation.kind = matcher->kind;
  // Words a value of the wrong kind: {"min": "5"} gives "the min at PATH" and "is not a number (it
  // is a string)".
  auto wrong = [&](const char* what) {
    return EntryValueProblem{std::string("the ") + matcher->name + " at " + at,
                             std::string("is not ") + what + " (it is " + aKindName(value) + ")"};
  };
  switch (matcher->kind) {
    case Kind::kEquals:
      // Takes a value of any kind, so {"equals": {}} can expect an empty object, which
      // readPathMatcher refuses when bare.
      expectation.value = value;
      return std::nullopt;
    case Kind::kMatches: {
      if (!value.isString()) return wrong("a regular expression (a text)");
      // Compiled while the catalogue loads, so a bad expression is reported as a fault of its
      // entry before any message is sent for it.
      common::Result<config::IdFilter> pattern = config::IdFilter::compile(value.asString());
      if (!pattern.ok()) {
        return EntryValueProblem{"the matches expression " + config::quotedText(value.asString()) + " at " + at,
                                 "is not one that compiles: " + pattern.message()};
      }
      expectation.text = value.asString();
      expectation.pattern = std::move(pattern).value();
      return std::nullopt;
    }
    case Kind::kContains:
      if (!value.isString()) return wrong("a text");
      expectation.text = value.asString();
      return std::nullopt;
    case Kind::kExists:
      if (!value.isBool()) return wrong("true or false");
      expectation.exists = value.asBool();
      return std::nullopt;
    case Kind::kType:
      if (value.isString()) {
        for (const char* type : kTypeNames) {
          if (value.asString() == type) {
            expectation.text = type;
            return std::nullopt;
          }
        }
      }
      // Reached both by a string outside the list, which is quoted, and by a value that is no
      // string, which is named by its kind.
      return EntryValueProblem{"the type at " + at,
                               "is not one of \"string\", \"number\", \"object\", \"array\", \"boolean\", \"null\" (it "
                               "is " + (value.isString() ? config::quotedText(value.asString()) : aKindName(value)) +
                                   ")"};
    case Kind::kCount:
    case Kind::kMin:
    case Kind::kMax: {
      const bool count = matcher->kind == Kind::kCount;
      const char* what = count ? "a whole number of 0 or more" : "a number";
      // Only a number held as its source text is taken, because the checks below work on the
      // digits as written.
      if (value.kind() != json::Value::Kind::kNumberText) return wrong(what);
      const std::string& text = value.asNumberText().text;
      // Digits alone may form a count, so -1, 2.0 and 1e3 are refused here, while min and max go
      // on to parse them.
      if (count && text.find_first_not_of("0123456789") != std::string::npos) {
        return EntryValueProblem{std::string("the count at ") + at, std::string("is not ") + what + " (it is " + text + ")"};
      }
      common::Result<double> number = json::detail::parseDouble(text);
      if (!number.ok()) return EntryValueProblem{std::string("the ") + matcher->name + " at " + at, "is too large"};
      expectation.bound = number.value();
      // Kept beside the double, which cannot hold every whole number: 9007199254740993 becomes
      // 9007199254740992 in bound but keeps its digits here.
      expectation.boundText = text;
      return std::nullopt;
    }
  }
  return std::nullopt;
}

/// Reads the matcher of `path`: its expectations go to `out`.
std::optional<EntryValueProblem> readPathMatcher(const config::ResponsePath& path, const json::Value& matcher,
                                                 requests::Expectations& out) {
  const std::string at = config::quotedText(path.text);
  // A bare value is short for equals: 5 means {"equals": 5}, and arrays and null work alike. An
  // object is always read as matchers.
  if (!matcher.isObject()) {
    requests::Expectation expectation;
    expectation.path = path;
    expectation.kind = Kind::kEquals;
    expectation.value = matcher;
    out.push_back(std::move(expectation));
    return std::nullopt;
  }
  // Without this refusal the loop below would add nothing, and the path would go unchecked without
  // a word.
  if (matcher.asObject().empty()) {
    return EntryValueProblem{"the expect matcher at " + at,
                             "is empty (an empty object is expected with {\"equals\": {}})"};
  }
  // Each matcher becomes a separate expectation: {"min": 1, "max": 9} adds two with the same path.
  // A problem in the second leaves the first in `out`, which readExpect then discards.
  for (const auto& [name, value] : matcher.asObject()) {
    requests::Expectation expectation;
    expectation.path = path;
    if (std::optional<EntryValueProblem> problem = readMatcher(name, value, at, expectation)) return problem;
    out.push_back(std::move(expectation));
  }
  return std::nullopt;
}

}  // namespace

std::optional<EntryValueProblem> readExpect(json::DocumentCursor& cursor, requests::Expectations& field) {
  const Token token = cursor.peek();
  if (token == Token::kNull) {
    cursor.skipLiteral();
    return std::nullopt;
  }
  if (token != Token::kObject) {
    // Parsed only to name the kind of the value in the message.
    common::Result<json::Value> value = json::readValue(cursor.skipValue());
    return EntryValueProblem{"the expect value", "is not an object of response paths and what each must hold (it is " +
                                                     (value.ok() ? aKindName(value.value()) : "not JSON") + ")"};
  }
  // Gathered apart from `field`, so a problem leaves it untouched and a repeated `expect` key
  // replaces the earlier checks instead of adding to them.
  requests::Expectations expectations;
  std::optional<EntryValueProblem> problem;
  std::string key;
  cursor.enterObject();
  while (cursor.nextMember(key)) {
    const std::string_view raw = cursor.skipValue();
    // After the first problem the remaining members are still skipped, which brings the cursor to
    // the end of the object so that the caller can read the rest of the entry.
    if (problem) continue;
    common::Result<config::ResponsePath> path = config::compileResponsePath(key);
    if (!path.ok()) {
      problem = EntryValueProblem{"the expect path " + config::quotedText(key), path.message()};
      continue;
    }
    common::Result<json::Value> matcher = json::readValue(raw);
    if (!matcher.ok()) {
      problem = EntryValueProblem{"the expect matcher at " + config::quotedText(key), "cannot be read: " + matcher.message()};
      continue;
    }
    problem = readPathMatcher(path.value(), matcher.value(), expectations);
  }
  if (!problem) field = std::move(expectations);
  return problem;
}

std::optional<EntryValueProblem> readMaxMs(json::DocumentCursor& cursor, std::optional<std::int64_t>& field) {
  const Token token = cursor.peek();
  if (token == Token::kNull) {
    cursor.skipLiteral();
    return std::nullopt;
  }
  const std::string_view raw = cursor.skipValue();
  std::int64_t milliseconds = 0;
  // from_chars stops at the first character that does not fit, hence the check of `end`: 1500 is
  // read whole, but 1.5 stops at the point and 1e3 at the e. A number beyond 64 bits sets `error`,
  // and 0 or -5 fails the last condition.
  const auto [end, error] = std::from_chars(raw.data(), raw.data() + raw.size(), milliseconds);
  if (token == Token::kNumber && error == std::errc() && end == raw.data() + raw.size() && milliseconds > 0) {
    field = milliseconds;
    return std::nullopt;
  }
  common::Result<json::Value> value = json::readValue(raw);
  // A refused number is shown as written, such as 1.5, and any other value by its kind.
  const std::string shown = token == Token::kNumber ? std::string(raw) : value.ok() ? aKindName(value.value()) : "not JSON";
  return EntryValueProblem{"the maxMs value", "is not a positive whole number of milliseconds (it is " + shown + ")"};
}

}  // namespace driver
