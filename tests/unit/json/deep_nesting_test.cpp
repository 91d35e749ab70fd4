// Nesting up to 10000 levels is read, written and destroyed without deep
// recursion; one level more is an error. Run under AddressSanitizer in the
// sanitizer build, where stack frames are largest.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "json/document_cursor.h"
#include "json/reader.h"
#include "json/writer.h"
#include "piece_source.h"

namespace {

constexpr int kLimit = 10000;

/// An object whose member "a" opens `levels` - 1 more levels of `open` and
/// `close` brackets (an array with `[`, an object member with `{"a":`).
std::string nested(int levels, const std::string& open, const std::string& close) {
  std::string text = "{\"a\":";
  for (int i = 1; i < levels; ++i) text += open;
  text += "0";
  for (int i = 1; i < levels; ++i) text += close;
  return text + "}";
}

struct Shape {
  const char* name;
  std::string open;
  std::string close;
  std::string renderingStart;
};

void PrintTo(const Shape& shape, std::ostream* os) { *os << shape.name; }

class DeepNesting : public ::testing::TestWithParam<Shape> {};

TEST_P(DeepNesting, ReadsAndWritesTheDeepestAllowedValue) {
  const Shape& shape = GetParam();
  const std::string text = nested(kLimit, shape.open, shape.close);

  auto request = json::readRequest(text);
  ASSERT_TRUE(request.ok()) << request.message();
  std::string wire;
  json::appendWireForm(wire, request.value());
  EXPECT_EQ(wire, text);
  std::string rendering;
  json::appendRendering(rendering, request.value());
  EXPECT_EQ(rendering.substr(0, shape.renderingStart.size()), shape.renderingStart);

  // The golden form shares the walk of the two writers above; at this depth
  // its indentation alone would be some 200 MB, so it is left out here.
  EXPECT_TRUE(jsontest::readResponseText(text).ok());
  EXPECT_TRUE(json::DocumentCursor(text).validate().ok());
}

TEST_P(DeepNesting, RejectsOneLevelMore) {
  const Shape& shape = GetParam();
  const std::string text = nested(kLimit + 1, shape.open, shape.close);

  auto request = json::readRequest(text);
  ASSERT_FALSE(request.ok());
  EXPECT_NE(request.message().find("nesting"), std::string::npos) << request.message();
  EXPECT_FALSE(jsontest::readResponseText(text).ok());
  EXPECT_FALSE(json::DocumentCursor(text).validate().ok());
}

INSTANTIATE_TEST_SUITE_P(Shapes, DeepNesting,
                         ::testing::Values(Shape{"arrays", "[", "]", "map[a:[[["},
                                           Shape{"objects", "{\"a\":", "}", "map[a:map[a:map["}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DeepNestingLimit, RejectsAnUnclosedFlood) {
  // A hostile response: brackets with no end. It fails at the limit, long
  // before the source runs dry.
  jsontest::PieceSource source({std::string(1'000'000, '[')});
  auto response = json::readResponse(source);
  ASSERT_FALSE(response.ok());
  EXPECT_EQ(response.kind(), common::ErrorKind::kGeneral);
  EXPECT_EQ(source.calls(), 1u);
}

}  // namespace
