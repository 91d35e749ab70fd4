// Reading the reports back with libxml2, a real XML parser, in tests.
#pragma once

#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace testsupport {

/// An element as a parser reports it: attribute values and character data
/// after the parser has resolved references and normalised line breaks.
struct Element {
  std::string name;
  std::map<std::string, std::string> attributes;
  std::string text;  ///< the character data directly inside, whitespace between children included
  std::vector<Element> children;
};

/// The root element of `document`; fails with the parser's message when
/// `document` is not well-formed XML.
::testing::AssertionResult parseXml(const std::string& document, Element& root);

/// The common JUnit report format as CI servers read it: one testsuite with
/// its counts, time and timestamp; testcases with name, classname and time;
/// in each at most one failure, with a message, a type and the details as
/// text, or one skipped with a message, then at most one system-out. Times are decimals (no exponent, no comma), timestamps local ISO 8601
/// date-times without a zone.
extern const char* const kJUnitSchema;

/// Whether `document` is valid against the XML Schema `schema`, with the
/// validator's messages when it is not.
::testing::AssertionResult validAgainstSchema(const std::string& document, const std::string& schema);

}  // namespace testsupport
