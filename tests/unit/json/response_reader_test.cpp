/*
 * Tests readResponse(), which pulls pieces from a byte source until one JSON object or null is
 * complete. The tests cut the input at many places and count the reads, because the result must
 * not depend on the cuts and the reader must not ask for a piece beyond the one that completes the
 * value. Other tests tell the reader's own errors from failures of the source, bound the size of
 * the buffer, and check the bytes handed back from behind the value.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "json/reader.h"
#include "json/writer.h"
#include "piece_source.h"

namespace {

using common::ErrorKind;
using json::Array;
using json::NumberText;
using json::Object;
using jsontest::PieceSource;
using jsontest::piecesOf;

// A response with every kind of value, multi-byte and invalid UTF-8, escapes
// of every sort and numbers in several forms, so that a split at any byte
// falls inside each kind of token somewhere.
const std::string kRichResponse =
    " \r\n{\"signature\":\"QUJD+/==\",\"n\":[1.50,-0,1e3,12.5E-3,0,-7],"
    "\"t\":true,\"f\":false,\"z\":null,\"e\":{},\"ea\":[],"
    "\"text\":\"caf\xC3\xA9 \xF0\x9F\x98\x80 \\u00e9\\uD83D\\uDE00\\n\\\"\\\\\\/ \xE2\x82 \xED\xA0\x80\","
    "\"nested\":{\"list\":[{\"a\":\"b\"},[null,true],\"\"]},"
    "\"caf\xC3\xA9\":\"key\"}";

Object richExpected() {
  return Object{
      {"signature", "QUJD+/=="},
      {"n", Array{NumberText{"1.50"}, NumberText{"-0"}, NumberText{"1e3"}, NumberText{"12.5E-3"}, NumberText{"0"},
                  NumberText{"-7"}}},
      {"t", true},
      {"f", false},
      {"z", nullptr},
      {"e", Object{}},
      {"ea", Array{}},
      {"text", "caf\xC3\xA9 \xF0\x9F\x98\x80 \xC3\xA9\xF0\x9F\x98\x80\n\"\\/ \xEF\xBF\xBD\xEF\xBF\xBD "
               "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"nested", Object{{"list", Array{Object{{"a", "b"}}, Array{nullptr, true}, ""}}}},
      {"caf\xC3\xA9", "key"},
  };
}

TEST(ReadResponse, ReadsTheRichResponseInOnePiece) {
  auto result = jsontest::readResponseText(kRichResponse);
  ASSERT_TRUE(result.ok()) << result.message();
  EXPECT_EQ(*result.value(), richExpected());
}

TEST(ReadResponse, AcceptsASplitAtEveryByte) {
  const Object expected = richExpected();
  // Cut 0 makes the first piece empty, so a successful read that adds no bytes must lead to
  // another read and not to an error.
  for (std::size_t cut = 0; cut <= kRichResponse.size(); ++cut) {
    SCOPED_TRACE("cut at " + std::to_string(cut));
    PieceSource source({kRichResponse.substr(0, cut), kRichResponse.substr(cut)});
    auto result = json::readResponse(source);
    ASSERT_TRUE(result.ok()) << result.message();
    EXPECT_EQ(*result.value(), expected);
  }
}

TEST(ReadResponse, AcceptsOneBytePieces) {
  PieceSource source(piecesOf(kRichResponse, 1));
  auto result = json::readResponse(source);
  ASSERT_TRUE(result.ok()) << result.message();
  EXPECT_EQ(*result.value(), richExpected());
  // The text ends with its closing brace, so one call per byte is the exact number needed; a
  // higher count would mean a read after the value was complete.
  EXPECT_EQ(source.calls(), kRichResponse.size()) << "asked for more after the closing brace";
}

// The reader must never ask for a piece it does not need: the next piece may
// be the next test's response, or may never come.
struct CompletionCase {
  const char* name;
  std::vector<std::string> pieces;
  std::size_t piecesNeeded;
  bool absent;
};

TEST(ReadResponse, StopsAtTheLastByteOfTheValue) {
  // In the white-space case three blank pieces come before the object, so four pieces are needed
  // and the fifth stays with the source. The word null is complete at its last letter, even when
  // more letters follow.
  const std::vector<CompletionCase> cases = {
      {"object in one piece", {R"({"a":1})", R"({"next":1})"}, 1, false},
      {"object and the next response in one piece", {R"({"a":1}{"next":1})"}, 1, false},
      {"object split in the middle", {R"({"a":)", "1}", "{}"}, 2, false},
      {"closing brace alone", {R"({"a":1)", "}", "{}"}, 2, false},
      {"empty object", {"{}", "{}"}, 1, false},
      {"null", {"null", "{}"}, 1, true},
      {"null split", {"nu", "ll", "{}"}, 2, true},
      {"null followed by bytes", {"nullnull"}, 1, true},
      {"white space over several pieces", {" ", "\r\n", "\t ", "{}", "{}"}, 4, false},
  };
  for (const CompletionCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A read past the listed pieces would fail with a timeout, standing for a source that blocks.
    PieceSource source(c.pieces, {"blocked", ErrorKind::kTimeout});
    auto result = json::readResponse(source);
    ASSERT_TRUE(result.ok()) << result.message();
    EXPECT_EQ(result.value().has_value(), !c.absent);
    EXPECT_EQ(source.piecesTaken(), c.piecesNeeded);
    // calls() also counts a failing read, which piecesTaken() can't show, so both numbers are
    // checked.
    EXPECT_EQ(source.calls(), c.piecesNeeded);
  }
}

TEST(ReadResponse, KeepsNumbersAsTheirText) {
  auto result = jsontest::readResponseText(R"({"a":1.50,"b":1e3,"c":-0,"d":1E+2,"e":10})");
  ASSERT_TRUE(result.ok()) << result.message();
  const Object expected = {{"a", NumberText{"1.50"}}, {"b", NumberText{"1e3"}}, {"c", NumberText{"-0"}},
                           {"d", NumberText{"1E+2"}}, {"e", NumberText{"10"}}};
  EXPECT_EQ(*result.value(), expected);
}

// For inputs that the reader must refuse by itself, at a known piece.
struct FailureCase {
  const char* name;
  std::vector<std::string> pieces;
  std::size_t piecesTaken;  // fails right after taking these
};

TEST(ReadResponse, RejectsOtherValuesOnlyOnceRead) {
  // A string, an array or a literal is read to its end, then refused.
  const std::vector<FailureCase> cases = {
      {"string", {"\"ab", "c\"", "{}"}, 2},
      {"array", {"[1,", "2]", "{}"}, 2},
      {"true", {"tr", "ue", "{}"}, 2},
      {"false", {"false", "{}"}, 1},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.name);
    PieceSource source(c.pieces);
    auto result = json::readResponse(source);
    ASSERT_FALSE(result.ok());
    // The source would end with a connection error, so the general kind shows that the refusal
    // comes from the reader.
    EXPECT_EQ(result.kind(), ErrorKind::kGeneral);
    EXPECT_NE(result.message().find("not a JSON object"), std::string::npos) << result.message();
    EXPECT_EQ(source.piecesTaken(), c.piecesTaken);
  }
}

TEST(ReadResponse, FailsAtOnceOnANumberOrASyntaxError) {
  // More pieces would follow, but the reader must not wait for them.
  const std::vector<FailureCase> cases = {
      {"top-level number", {"1", "23", "{}"}, 1},
      {"top-level negative number", {"  -", "1"}, 1},
      {"invalid first byte", {"x", "{}"}, 1},
      {"byte-order mark", {"\xEF\xBB\xBF{}"}, 1},
      {"bad literal", {R"({"a":nux)", "}"}, 1},
      {"missing colon", {R"({"a" 1)", "}"}, 1},
      {"control character in an unfinished string", {"{\"a\":\"x\ny", "\"}"}, 1},
      {"bad escape in an unfinished string", {R"({"a":"\q)", "\"}"}, 1},
      {"bad \\u digit in an unfinished string", {R"({"a":"\u12x)", "\"}"}, 1},
      {"bad number", {R"({"a":-x)", "}"}, 1},
      {"trailing comma", {R"({"a":1,})", "}"}, 1},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.name);
    PieceSource source(c.pieces, {"blocked", ErrorKind::kTimeout});
    auto result = json::readResponse(source);
    ASSERT_FALSE(result.ok());
    // A timeout here would mean that the reader ran through the remaining pieces and hit the end
    // of the source.
    EXPECT_EQ(result.kind(), ErrorKind::kGeneral) << result.message();
    EXPECT_EQ(source.piecesTaken(), c.piecesTaken);
  }
}

TEST(ReadResponse, HandsBackTheSourceFailureUnchanged) {
  // Each input stops where more bytes could still complete it, so running dry is no syntax error.
  // Even the 12 in "inside a number" might go on with further digits.
  const std::vector<std::pair<const char*, std::vector<std::string>>> inputs = {
      {"nothing received", {}},
      {"only white space", {" \n"}},
      {"inside an object", {R"({"a":)"}},
      {"inside a string", {R"({"a":"abc)"}},
      {"inside an escape", {R"({"a":"\u00)"}},
      {"inside a number", {R"({"a":12)"}},
      {"inside a literal", {"nul"}},
      {"inside a top-level array", {"[1"}},
  };
  // Two kinds are tried so that a fixed kind set by the reader can't pass for the one of the
  // source.
  for (const ErrorKind kind : {ErrorKind::kTimeout, ErrorKind::kConnection}) {
    for (const auto& [name, pieces] : inputs) {
      SCOPED_TRACE(name);
      PieceSource source(pieces, {"the source's own words", kind});
      auto result = json::readResponse(source);
      ASSERT_FALSE(result.ok());
      EXPECT_EQ(result.kind(), kind);
      EXPECT_EQ(result.message(), "the source's own words");
    }
  }
}

// The reader lets the source append into its empty buffer, and drops the
// bytes it has consumed instead of keeping the whole stream.
class ResponseBuffer : public ::testing::Test {
 protected:
  static std::size_t largest(const std::vector<std::size_t>& sizes) {
    // The empty case is handled apart because max_element() would then return the end iterator,
    // which must not be dereferenced.
    return sizes.empty() ? 0 : *std::max_element(sizes.begin(), sizes.end());
  }
};

TEST_F(ResponseBuffer, SourceAppendsToAnEmptyBufferOnceAllIsConsumed) {
  // Each piece ends at a token boundary, so nothing is left over when the next one is requested.
  // The sizes are recorded before the source appends, hence four zeros.
  PieceSource source({"  ", "\n", "{\"a\":", "\"b\"}"});
  auto result = json::readResponse(source);
  ASSERT_TRUE(result.ok()) << result.message();
  EXPECT_EQ(source.bufferSizes, (std::vector<std::size_t>{0, 0, 0, 0}));
}

TEST_F(ResponseBuffer, DropsTheConsumedPrefixOfALongStream) {
  // About 4 MB of strings in pieces that end inside them, so the buffer never
  // empties; yet it must not keep everything it has read.
  const std::string element(1000, 'v');
  std::string text = "{\"list\":[";
  for (int i = 0; i < 4000; ++i) text += "\"" + element + "\",";
  text += "\"end\"]}";
  PieceSource source(piecesOf(text, 999));
  auto result = json::readResponse(source);
  ASSERT_TRUE(result.ok()) << result.message();
  // The 4000 long strings plus the final "end".
  EXPECT_EQ(result.value()->at("list").asArray().size(), 4001u);
  // The limit of 256 KiB is far below the 4 MB read, but leaves room for a reader that drops
  // consumed bytes in batches instead of after each token.
  EXPECT_LT(largest(source.bufferSizes), 256u * 1024) << "kept " << largest(source.bufferSizes) << " bytes";
}

TEST_F(ResponseBuffer, KeepsALongStringThatSpansManyPieces) {
  // With pieces of 64 KiB, this string of a little over 3 MiB spans at least 48 of them. The
  // buffer may have to grow here, so no size limit is checked; the member after it shows that
  // reading goes on at the right byte.
  const std::string signature(3 * 1024 * 1024 + 17, 'Q');
  const std::string text = "{\"signature\":\"" + signature + "\",\"after\":\"\\u00e9\"}";
  PieceSource source(piecesOf(text, 64 * 1024));
  auto result = json::readResponse(source);
  ASSERT_TRUE(result.ok()) << result.message();
  EXPECT_EQ(result.value()->at("signature").asString(), signature);
  EXPECT_EQ(result.value()->at("after").asString(), "\xC3\xA9");
}

}  // namespace

namespace {

// One value with bytes behind it. PieceSource needs no qualifier below, as the unnamed namespaces
// of one source file are the same namespace.
struct RestCase {
  const char* name;
  std::vector<std::string> pieces;
  std::string rest;       // what followed the value in the piece that completed it
  std::size_t piecesTaken;
};

class ResponseRestTest : public testing::TestWithParam<RestCase> {};

TEST_P(ResponseRestTest, HandsBackWhatFollowedTheValueInItsLastPiece) {
  PieceSource source(GetParam().pieces);
  // Starts non-empty so that the cases with nothing behind the value prove that the old content is
  // replaced, not kept or appended to.
  std::string rest = "stale";
  auto result = json::readResponse(source, &rest);
  ASSERT_TRUE(result.ok()) << result.message();
  EXPECT_EQ(rest, GetParam().rest);
  EXPECT_EQ(source.piecesTaken(), GetParam().piecesTaken) << "pieces after the value stay unread";
}

// Only bytes from the completing piece are handed back: in "ValueOverTwoPieces" the second piece
// 1} tail leaves " tail", and "next message" is not read. The names hold only letters because they
// become part of the test names, where GoogleTest allows no spaces.
INSTANTIATE_TEST_SUITE_P(
    Rests, ResponseRestTest,
    testing::Values(RestCase{"Nothing", {R"({"a":1})"}, "", 1},
                    RestCase{"Blank", {"{\"a\":1} \r\n\t"}, " \r\n\t", 1},
                    RestCase{"Data", {R"({"a":1}{"b":2})"}, R"({"b":2})", 1},
                    RestCase{"AfterNull", {"null, and more"}, ", and more", 1},
                    RestCase{"ValueOverTwoPieces", {R"({"a":)", R"(1} tail)", "next message"}, " tail", 2},
                    RestCase{"LaterPieceUntouched", {R"({"a":1})", "second"}, "", 1}),
    [](const testing::TestParamInfo<RestCase>& info) { return info.param.name; });

}  // namespace
