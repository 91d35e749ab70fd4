/*
 * Checks how a changed base64 value in a golden file is explained through the bytes it stands for.
 * The tests follow the steps in order: take the long base64 text out of a line, recognise the kind
 * of document by its bytes, compare two decoded values, print a short excerpt around the first
 * difference, and finally pair up the changed lines of two whole texts. The helpers build
 * documents of known size, so that expected offsets can be worked out by hand.
 */
#include "golden/decoded_values.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/base64_text.h"

namespace golden {
namespace {

using testsupport::encodeBase64;
using testing::ElementsAre;

/// A small PDF whose author is `name`: 303 bytes for "JOÃO SILVA", the
/// first difference from "JOAO SILVA" at byte 276.
std::string pdf(const std::string& name) {
  std::string document = "%PDF-1.7\n";
  // The repeated object makes the value long enough to be decoded at all. For the name "A" the
  // document has 293 bytes, or 392 base64 characters; without the loop it would have 48 bytes and
  // 64 characters, below the limit of 256. The name starts at 9 + 5 * 49 + 8 + 12 = 274.
  for (int i = 0; i < 5; ++i) document += "1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n";
  return document + "2 0 obj\n<< /Author (" + name + ") >>\nendobj\n%%EOF\n";
}

/// `bytes` as a member line of a golden form.
std::string member(const std::string& bytes) { return "  \"signature\": \"" + encodeBase64(bytes) + "\",\n"; }

/// A DER SEQUENCE of `content` (a definite length in as few bytes as it takes).
std::string derSequence(const std::string& content) {
  std::string header = "\x30";
  const std::size_t n = content.size();
  // Lengths below 128 fit in the length byte itself. Above that, the first byte is 0x80 plus the
  // number of length bytes that follow.
  if (n < 0x80) {
    header += static_cast<char>(n);
  } else if (n < 0x100) {
    header += "\x81";
    header += static_cast<char>(n);
  } else {
    // Two length bytes, the high one first: 300 bytes of content give 30 82 01 2C, a header of
    // four bytes. Content above 65535 bytes would not fit.
    header += "\x82";
    header += static_cast<char>(n >> 8);
    header += static_cast<char>(n & 0xFF);
  }
  return header + content;
}

// Longer than the 256 characters a value needs, so rows built with it are refused for some other
// reason than length.
const std::string kLong(300, 'A');

// An empty result means that the line has no such value. Only the form is looked at: 300 letters
// and one "=" are taken although 301 characters are no whole number of base64 groups.
TEST(Base64ValueOf, TakesTheLongBase64TextOfAMemberOrAnElementAndNothingElse) {
  struct Case {
    const char* name;
    std::string line;
    std::string value;
  };
  // The limit lies between the rows with 255 and 256 characters. The rows after them each break
  // one rule: a character outside the alphabet, an escape, a value without quotes, or a line that
  // is not a plain member.
  const std::vector<Case> table = {
      {"a member, with its comma and line feed", "  \"signature\": \"" + kLong + "\",\n", kLong},
      {"the last member", "    \"signature\": \"" + kLong + "=\"", kLong + "="},
      {"an array element", "    \"" + kLong + "\",\n", kLong},
      {"a key with escaped quotes", "  \"a\\\"b\\\\\": \"" + kLong + "\"\n", kLong},
      {"255 characters: too short", "  \"s\": \"" + std::string(255, 'A') + "\"\n", ""},
      {"256 characters", "  \"s\": \"" + std::string(256, 'A') + "\"\n", std::string(256, 'A')},
      {"a space in it", "  \"s\": \"" + kLong + " A\"\n", ""},
      {"an escaped line break in it", "  \"s\": \"" + kLong + "\\nAAAA\"\n", ""},
      {"inside a text with an escaped quote", "  \"s\": \"x\\\": \\\"" + kLong + "\"\n", ""},
      {"not a string", "  \"n\": 1" + std::string(300, '0') + "\n", ""},
      {"something before the key", "  x\"s\": \"" + kLong + "\"\n", ""},
      {"an unterminated key", "  \"s: \"" + kLong + "\"\n", ""},
  };
  for (const Case& c : table) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(base64ValueOf(c.line), c.value);
  }
}

// A DER value must fill the bytes exactly; a byte too many or too few makes it kOther. The
// indefinite form needs its two closing zero bytes instead.
TEST(DocumentKind, TellsPdfXmlAndDerByTheirStart) {
  struct Case {
    const char* name;
    std::string bytes;
    DocumentKind kind;
  };
  // 300 bytes need two length bytes, so the whole sequence has 304, and cutting it to 303 drops
  // exactly the last one.
  const std::string content(300, 'c');
  // Rows with zero bytes inside give their length explicitly, because a string built from a plain
  // literal would end at the first zero. The row with five length bytes has a length that fits its
  // content, 1 for the "x", and is refused all the same.
  const std::vector<Case> table = {
      {"PDF", "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n", DocumentKind::kPdf},
      {"PDF without its dash", "%PDF1.7\n", DocumentKind::kOther},
      {"XML declaration", "<?xml version=\"1.0\"?><a/>", DocumentKind::kXml},
      {"XML element after a byte order mark and white space", "\xEF\xBB\xBF \r\n\t<doc/>", DocumentKind::kXml},
      {"text", "hello <b>", DocumentKind::kOther},
      {"empty", "", DocumentKind::kOther},
      {"DER, short length", derSequence("\x02\x01\x05"), DocumentKind::kDer},
      {"DER, one length byte", derSequence(content.substr(0, 200)), DocumentKind::kDer},
      {"DER, two length bytes", derSequence(content), DocumentKind::kDer},
      {"DER with a byte more than its length", derSequence(content) + "x", DocumentKind::kOther},
      {"DER with a byte less than its length", derSequence(content).substr(0, 303), DocumentKind::kOther},
      {"BER of indefinite length", std::string("\x30\x80\x02\x01\x05\x00\x00", 7), DocumentKind::kDer},
      {"BER of indefinite length without its end", std::string("\x30\x80\x02\x01\x05", 5), DocumentKind::kOther},
      {"a SET, not a SEQUENCE", "\x31\x03\x02\x01\x05", DocumentKind::kOther},
      {"five length bytes", std::string("\x30\x85\x00\x00\x00\x00\x01x", 8), DocumentKind::kOther},
  };
  for (const Case& c : table) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(documentKind(c.bytes), c.kind);
  }
}

// A difference is reported when both values decode and at least one side is a recognised document.
// Otherwise the result is empty, and the remaining columns of the row are not used.
TEST(DecodedDifference, TellsWhatBothSidesAreAndWhereTheyFirstDiffer) {
  // The run of x covers bytes 27 to 276, so the table can change byte 270 without touching a tag.
  const std::string xml = "<?xml version=\"1.0\"?>\n<doc>" + std::string(250, 'x') + "<n>1</n></doc>\n";
  // The content has 7 + 10 + 250 = 267 bytes, hence a header of four. The name starts at byte 11,
  // and byte 12 is its "O".
  const std::string der = derSequence("\x06\x03\x55\x04\x03\x0C\x0A" + std::string("JOAO SILVA") + std::string(250, 'z'));
  std::string otherDer = der;
  otherDer[12] = 'X';  // in the name, after the four bytes of the header and seven of the content
  // Starts like none of the known kinds, but is long enough for its base64 text to be taken.
  const std::string binary = "\x01\x02" + std::string(300, '\x7F');
  struct Case {
    const char* name;
    std::string expected;  // the line of the golden file
    std::string actual;    // the line of the response
    bool decoded;
    DocumentKind expectedKind;
    DocumentKind actualKind;
    std::size_t offset;
  };
  // When one value is the start of the other, the first difference is the length of the shorter
  // one, here 293. With 301 characters the text has the right alphabet but one character beyond
  // whole groups of four, so it fails in decoding and not in form.
  const std::vector<Case> table = {
      {"PDF", member(pdf("JO\xC3\x83O SILVA")), member(pdf("JOAO SILVA")), true, DocumentKind::kPdf,
       DocumentKind::kPdf, 276},
      {"XML", member(xml), member(xml.substr(0, 270) + "2" + xml.substr(271)), true, DocumentKind::kXml,
       DocumentKind::kXml, 270},
      {"DER", member(der), member(otherDer), true, DocumentKind::kDer, DocumentKind::kDer, 12},
      {"one side a document, the other not", member(pdf("A")), member(binary), true, DocumentKind::kPdf,
       DocumentKind::kOther, 0},
      {"the response a prefix of the golden value", member(pdf("A") + "trailer"), member(pdf("A")), true,
       DocumentKind::kPdf, DocumentKind::kPdf, pdf("A").size()},
      {"neither side a document", member(binary), member(binary + "x"), false, {}, {}, 0},
      {"a value that is not base64", member(pdf("A")), "  \"signature\": \"" + std::string(300, '*') + "\"\n",
       false, {}, {}, 0},
      {"base64 that does not decode", member(pdf("A")), "  \"signature\": \"" + std::string(301, 'A') + "\"\n",
       false, {}, {}, 0},
      {"a short value", member(pdf("A")), "  \"signature\": \"JVBERi0=\"\n", false, {}, {}, 0},
  };
  for (const Case& c : table) {
    SCOPED_TRACE(c.name);
    // The two line numbers are handed through to the result. They differ here so that a mix-up
    // would show.
    const std::optional<DecodedDifference> difference = decodedDifference(c.expected, c.actual, 4, 5);
    ASSERT_EQ(difference.has_value(), c.decoded);
    if (!c.decoded) continue;
    EXPECT_EQ(difference->expectedLine, 4u);
    EXPECT_EQ(difference->actualLine, 5u);
    EXPECT_EQ(difference->expected.kind, c.expectedKind);
    EXPECT_EQ(difference->actual.kind, c.actualKind);
    // The offset is optional, and an empty one equals no number, so this also checks that a
    // difference was found.
    EXPECT_EQ(difference->firstDifference, c.offset);
    EXPECT_EQ(difference->expected.sha256.size(), 64u);
    EXPECT_NE(difference->expected.sha256, difference->actual.sha256);
  }
}

// "Ã" takes two bytes in UTF-8, hence 303 bytes against 302. The name starts at byte 274, and
// after "JO" the first difference is at 276. The excerpt goes back 40 bytes, to the "s" of
// "/Pages", and forward to the end, as 27 bytes at most remain; so there is an ellipsis in front
// and none behind.
TEST(DecodedDifference, TellsTheDocumentsAndTheTextAroundTheirFirstDifferenceInAFewLines) {
  const std::optional<DecodedDifference> difference =
      decodedDifference(member(pdf("JO\xC3\x83O SILVA")), member(pdf("JOAO SILVA")), 3, 3);
  ASSERT_TRUE(difference.has_value());
  EXPECT_THAT(
      decodedDifferenceLines(*difference),
      ElementsAre("the values of golden line 3 and response line 3, decoded from base64:",
                  "  golden:   PDF document, 303 bytes, SHA-256 "
                  "ca17ac1db8abf676527e51065a3f2d8fa45f35da7d22cbf8bf896ec6d70c3b78",
                  "  response: PDF document, 302 bytes, SHA-256 "
                  "b70708c6b42269432a0a5cf8e91b8682fc412c44d2d6b183f0df3b5ca591cb49",
                  "  first difference at byte 276:",
                  "  golden:   \xE2\x80\xA6s 2 0 R >>\\nendobj\\n2 0 obj\\n<< /Author (JO\xC3\x83O SILVA) "
                  ">>\\nendobj\\n%%EOF\\n",
                  "  response: \xE2\x80\xA6s 2 0 R >>\\nendobj\\n2 0 obj\\n<< /Author (JOAO SILVA) "
                  ">>\\nendobj\\n%%EOF\\n"));

  // Texts that differ only in the spare bits of their last group decode to the same bytes.
  std::string bytes = pdf("A");
  while (bytes.size() % 3 != 1) bytes += 'x';
  // The last byte's two low bits are the high bits of the last group's
  // second character, whose four low bits are spare.
  std::string spare = encodeBase64(bytes);
  // Guards the setup: 293 bytes are filled up to 295, which leaves one byte for the last group and
  // so two padding characters.
  ASSERT_EQ(spare.substr(spare.size() - 2), "==");
  std::string otherSpare = spare;
  // The third character from the end is the one with the spare bits. The last byte is "x", 0x78,
  // whose two low bits are 0, so the character is "A"; "B" changes just the lowest spare bit.
  otherSpare[otherSpare.size() - 3] = static_cast<char>(otherSpare[otherSpare.size() - 3] + 1);
  const std::optional<DecodedDifference> same =
      decodedDifference("  \"s\": \"" + spare + "\"\n", "  \"s\": \"" + otherSpare + "\"\n", 2, 2);
  ASSERT_TRUE(same.has_value());
  // The texts differ but the bytes do not, so there is a result without an offset, and its last
  // line says so.
  EXPECT_FALSE(same->firstDifference.has_value());
  EXPECT_EQ(decodedDifferenceLines(*same).back(), "  the decoded bytes are the same");
}

// An ellipsis marks a side where bytes were left out. Control characters and bytes that are not
// UTF-8 are escaped, and so is the backslash, which keeps an escape distinct from the same text in
// the document.
TEST(PrintableExcerpt, ShowsFortyBytesEachSideEscapedAndNeverHalfACharacter) {
  struct Case {
    const char* name;
    std::string document;
    std::size_t offset;
    std::string excerpt;
  };
  const std::string a40(40, 'a');
  const std::string b40(40, 'b');
  // In the first row the window runs from byte 2 to 82 and cuts both ends. An offset equal to the
  // length is allowed, as in "at the end", which is what a value that is a prefix of the other
  // gives. In the widened row the window would again be 2 to 82, but "é" starts at 1 and "€" ends
  // at 84, so both are taken in whole.
  const std::vector<Case> table = {
      {"in the middle", "xx" + a40 + b40 + "yy", 42, "\xE2\x80\xA6" + a40 + b40 + "\xE2\x80\xA6"},
      {"at the start", a40 + b40 + "y", 0, a40 + "\xE2\x80\xA6"},
      {"at the end", "x" + a40, 41, "\xE2\x80\xA6" + a40},
      {"escapes", std::string("\\\t\n\r\x00\x1B\x7F\xC2\x85\xFF", 10), 0, "\\\\\\t\\n\\r\\x00\\x1B\\x7F\\xC2\\x85\\xFF"},
      {"characters from U+00A0 kept", "\xC2\xA0\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", 0,
       "\xC2\xA0\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"},
      // The window would start inside the "é" before the a's and end inside the "€" after the b's.
      {"widened over cut characters", "x\xC3\xA9" + std::string(39, 'a') + std::string(39, 'b') + "\xE2\x82\xACy", 42,
       "\xE2\x80\xA6\xC3\xA9" + std::string(39, 'a') + std::string(39, 'b') + "\xE2\x82\xAC\xE2\x80\xA6"},
  };
  for (const Case& c : table) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(printableExcerpt(c.document, c.offset), c.excerpt);
  }
}

// Changed lines are paired by their position within the changed block, not by their key, so one
// added line can shift the pairs.
TEST(DecodedDifferences, DecodesThePairsOfChangedLinesOnly) {
  const std::string same = member(pdf("SAME"));
  const std::string expected = "{\n" + same + member(pdf("OLD")) + "  \"x\": 1\n}\n";
  const std::string actual = "{\n" + same + "  \"added\": true,\n" + member(pdf("NEW")) + "  \"x\": 2\n}\n";
  // Lines 3 and 4 of the golden file (the signature, "x": 1) face lines 3 to
  // 5 of the response ("added", the signature, "x": 2): the signature of the
  // golden file faces "added", which is not base64, and nothing is decoded.
  EXPECT_TRUE(decodedDifferences(expected, actual).empty());

  const std::string moved = "{\n" + same + member(pdf("NEW")) + "  \"x\": 2\n}\n";
  const std::vector<DecodedDifference> found = decodedDifferences(expected, moved);
  // Stops the test here if the count is wrong, since the lines below read found[0].
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].expectedLine, 3u);
  EXPECT_EQ(found[0].actualLine, 3u);
  EXPECT_EQ(found[0].expected.kind, DocumentKind::kPdf);

  // Values that are not long base64 decode nothing.
  EXPECT_TRUE(decodedDifferences("{\n  \"a\": \"x\"\n}\n", "{\n  \"a\": \"y\"\n}\n").empty());
}

}  // namespace
}  // namespace golden
