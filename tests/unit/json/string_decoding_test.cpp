// The string decoding rules hold for keys and values in every reader: the
// request reader, the response reader (also when split into 1-byte pieces)
// and the document cursor.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "json/document_cursor.h"
#include "json/reader.h"
#include "piece_source.h"

namespace {

// One row of the decoding table. The same literal is spliced in as an object value, an object key
// and an array element, so it carries its own quotes and nothing around them.
struct DecodingCase {
  const char* name;
  std::string literal;  // a JSON string, quotes included
  // The expected UTF-8 bytes. The escaped NUL row passes an explicit length of 3, since a
  // std::string built from the bare literal would end at the NUL and hold only "a".
  std::string decoded;
};

// Built once, on first use. A surrogate pair combines into one code point: D83D and DE00 give
// 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, expected as F0 9F 98 80. An unpaired surrogate escape
// becomes one U+FFFD, and so does each byte of an ill-formed raw sequence, so E2 82 before x gives
// two of them and keeps the x.
const std::vector<DecodingCase>& decodingCases() {
  static const std::vector<DecodingCase> cases = {
      {"plain ASCII", R"("abc")", "abc"},
      {"empty", R"("")", ""},
      {"one-character escapes", R"("\"\\\/\b\f\n\r\t")", "\"\\/\b\f\n\r\t"},
      {"escaped letter", R"("\u0041")", "A"},
      {"escaped e-acute, either case of hex", R"("\u00e9\u00E9")", "\xC3\xA9\xC3\xA9"},
      {"escaped NUL", R"("a\u0000b")", std::string("a\0b", 3)},
      {"escaped three-byte character", R"("\u20AC")", "\xE2\x82\xAC"},
      {"surrogate pair", R"("\uD83D\uDE00")", "\xF0\x9F\x98\x80"},
      {"high surrogate before a non-surrogate escape", R"("\uD83D\u0041")", "\xEF\xBF\xBD" "A"},
      {"high surrogate before plain text", R"("\uD83Dx")", "\xEF\xBF\xBD" "x"},
      {"high surrogate at the end", R"("\uD83D")", "\xEF\xBF\xBD"},
      {"lone low surrogate", R"("\uDE00")", "\xEF\xBF\xBD"},
      {"two high surrogates, then a low one", R"("\uD83D\uD83D\uDE00")", "\xEF\xBF\xBD\xF0\x9F\x98\x80"},
      {"low then high surrogate", R"("\uDE00\uD83D")", "\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"raw two-byte character", "\"\xC3\xA9\"", "\xC3\xA9"},
      {"raw four-byte character", "\"\xF0\x9F\x98\x80\"", "\xF0\x9F\x98\x80"},
      {"raw U+2028 and DEL", "\"\xE2\x80\xA8\x7F\"", "\xE2\x80\xA8\x7F"},
      {"truncated three-byte sequence", "\"\xE2\x82x\"", "\xEF\xBF\xBD\xEF\xBF\xBDx"},
      {"truncated sequence at the end", "\"a\xE2\x82\"", "a\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"encoded surrogate", "\"\xED\xA0\x80\"", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"overlong NUL", "\"\xC0\x80\"", "\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"overlong three-byte form", "\"\xE0\x80\xAF\"", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"above U+10FFFF", "\"\xF4\x90\x80\x80\"", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"highest code point", "\"\xF4\x8F\xBF\xBF\"", "\xF4\x8F\xBF\xBF"},
      {"stray continuation byte and FF", "\"a\x80" "b\xFF\"", "a\xEF\xBF\xBD" "b\xEF\xBF\xBD"},
      {"lead byte before an escape", "\"\xC3\\n\"", "\xEF\xBF\xBD\n"},
  };
  return cases;
}

// Errors come back as text, so a rejected literal shows up as a mismatch carrying its message
// instead of a failed result being dereferenced.
std::string readRequestValue(const std::string& literal) {
  auto result = json::readRequest("{\"k\":" + literal + "}");
  if (!result.ok()) return "error: " + result.message();
  return result.value()->at("k").asString();
}

std::string readRequestKey(const std::string& literal) {
  auto result = json::readRequest("{" + literal + ":1}");
  if (!result.ok()) return "error: " + result.message();
  // The document has a single member, so the first entry is the key under test.
  return result.value()->begin()->first;
}

std::string readResponseValueBytewise(const std::string& literal) {
  // One-byte pieces make every escape and multi-byte sequence cross a piece boundary, so the
  // reader has to carry its decoding state from one piece to the next.
  jsontest::PieceSource source(jsontest::piecesOf("{\"k\":" + literal + "}", 1));
  auto result = json::readResponse(source);
  if (!result.ok()) return "error: " + result.message();
  return result.value()->at("k").asString();
}

std::string readResponseKey(const std::string& literal) {
  auto result = jsontest::readResponseText("{" + literal + ":1}");
  if (!result.ok()) return "error: " + result.message();
  return result.value()->begin()->first;
}

std::string readCursorString(const std::string& literal) {
  const std::string document = "[" + literal + "]";
  json::DocumentCursor cursor(document);
  // Validation comes before any step of the cursor; enterArray and nextElement then bring it to
  // the one element that readString decodes.
  if (!cursor.validate().ok()) return "error: invalid";
  cursor.enterArray();
  cursor.nextElement();
  return cursor.readString();
}

TEST(StringDecoding, EveryReaderDecodesKeysAndValuesAlike) {
  for (const DecodingCase& c : decodingCases()) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(readRequestValue(c.literal), c.decoded);
    EXPECT_EQ(readRequestKey(c.literal), c.decoded);
    EXPECT_EQ(readResponseValueBytewise(c.literal), c.decoded);
    EXPECT_EQ(readResponseKey(c.literal), c.decoded);
    EXPECT_EQ(readCursorString(c.literal), c.decoded);
  }
}

TEST(StringDecoding, MalformedStringsAreSyntaxErrorsEverywhere) {
  // The raw control rows hold bytes below 0x20, which must be escaped in JSON; 0x7F is not among
  // them and is accepted raw in the table above.
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"raw control character", "\"a\x01" "b\""},
      {"raw tab", "\"a\tb\""},
      {"raw line feed", "\"a\nb\""},
      {"unknown escape", R"("\x41")"},
      {"escaped single quote", R"("\'")"},
      {"short \\u escape", R"("\u12")"},
      {"non-hex digit in \\u escape", R"("\u12G4")"},
      {"upper-case U escape", R"("\U0041")"},
      {"unterminated", R"("abc)"},
      {"backslash at the end", "\"abc\\"},
      {"single quotes", "'abc'"},
  };
  // The text after the literal matters for the unfinished rows: the trailing backslash meets a }
  // as a value, a : as a key and a ] in the array, and none of these completes an escape.
  for (const auto& [name, literal] : cases) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(json::readRequest("{\"k\":" + literal + "}").ok());
    EXPECT_FALSE(json::readRequest("{" + literal + ":1}").ok());
    EXPECT_FALSE(jsontest::readResponseText("{\"k\":" + literal + "}").ok());
    const std::string document = "[" + literal + "]";
    EXPECT_FALSE(json::DocumentCursor(document).validate().ok());
  }
}

}  // namespace
